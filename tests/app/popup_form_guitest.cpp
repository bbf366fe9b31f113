/*
 * Checks the progress window shown during a long pass. StartProgress shows it with a caption and a
 * bar range and starts the watchdog timer, StepProgress moves the bar, and FinishProgress hides
 * the window and stops the timer. SetCancellable switches Cancel per pass: a click records a
 * request and disables the button until the next StartProgress clears it. Each slot builds its own
 * window, so the slots share no state.
 */
#include "gui_fixture.h"

#include "app/popup_form.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

class TPopupFormTest : public QObject {
    Q_OBJECT
private slots:
    void stepsMoveTheBarWithinItsRange();
    void watchdogFinishesASilentWindow();
    void cancelIsAskedOnceAndEndsWithThePass();
};

void TPopupFormTest::cancelIsAskedOnceAndEndsWithThePass() {
    TPopupForm popup;
    popup.SetCancellable(true);
    // Cancellable is set before the first run starts, so that run already shows the button.
    popup.StartProgress(QStringLiteral("Read Device ..."), 0);
    QVERIFY(popup.CancelButton()->isVisible());
    popup.ShowDetail(QStringLiteral("[ 1 ] UT10: Sensor"));
    QCOMPARE(popup.LabelDetail()->text(), QStringLiteral("[ 1 ] UT10: Sensor"));
    QVERIFY(!popup.CancelRequested());
    QTest::mouseClick(popup.CancelButton(), Qt::LeftButton);
    QVERIFY(popup.CancelRequested());
    // The disabled button keeps a second click from asking again.
    QVERIFY(!popup.CancelButton()->isEnabled());
    // A pass may show several runs (adding a node, then reading it): Cancel stays until the
    // pass switches it off.
    popup.FinishProgress();
    popup.StartProgress(QStringLiteral("Read Device ..."), 4);
    QVERIFY(popup.CancelButton()->isVisible());
    popup.FinishProgress();
    popup.SetCancellable(false);
    QVERIFY(!popup.CancelButton()->isVisible());
    // The next pass starts without the last one's request; one that cannot stop has no button.
    popup.StartProgress(QStringLiteral("AddNode"), 3);
    // StartProgress clears the last pass's request, even though cancelling was switched off before
    // it.
    QVERIFY(!popup.CancelRequested());
    QVERIFY(!popup.CancelButton()->isVisible());
    QVERIFY(!popup.LabelDetail()->isVisible());
    popup.FinishProgress();
}

void TPopupFormTest::stepsMoveTheBarWithinItsRange() {
    TPopupForm popup;
    popup.StartProgress(QStringLiteral("AddNode"), 7);
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.LabelCaption()->text(), QStringLiteral("AddNode"));
    QCOMPARE(popup.Balken()->maximum(), 7);
    QCOMPARE(popup.Balken()->value(), 0);
    QVERIFY(popup.Timer1().isActive());
    QCOMPARE(popup.Timer1().interval(), 10000);
    popup.StepProgress(3);
    QCOMPARE(popup.Balken()->value(), 3);
    // A step of 3, then 12, on a range of 7: the bar stops at its maximum of 7.
    popup.StepProgress(12);
    QCOMPARE(popup.Balken()->value(), 7);
    popup.FinishProgress();
    QVERIFY(!popup.isVisible());
    QVERIFY(!popup.Timer1().isActive());
}

void TPopupFormTest::watchdogFinishesASilentWindow() {
    TPopupForm popup;
    // A 100 ms watchdog replaces the 10000 ms default and fires while the bar stands at 2 of 5.
    popup.SetWatchdogInterval(100);
    popup.StartProgress(QStringLiteral("Read Device"), 5);
    popup.StepProgress(2);
    QVERIFY(popup.isVisible());
    // The watchdog finishes the window: it hides it and fills the bar to 5. The 5000 ms timeout
    // leaves slack over 100 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 5000);
    QCOMPARE(popup.Balken()->value(), 5);
}

int main(int argc, char* argv[]) {
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TPopupFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "popup_form_guitest.moc"
