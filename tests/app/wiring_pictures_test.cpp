// Every picture that a wiring rule of the bundled template names is a resource of the program,
// and every wire drawn in a picture ends on something: a terminal, a symbol or another wire.
#include <QDir>
#include <QFile>
#include <QImage>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> TemplatePictureNames() {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    const QDir sources(QStringLiteral(PARSETTA_TEMPLATE_SQL_DIR));
    for (const QString& name :
         sources.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(sources.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        db.exec(file.readAll().toStdString());
    }
    std::vector<std::string> names;
    SQLite::Statement query(db, "SELECT DISTINCT png FROM mb_png WHERE pos BETWEEN 1 AND 8");
    while (query.executeStep())
        names.push_back(query.getColumn(0).getString());
    return names;
}

} // namespace

TEST(WiringPictures, EveryRulePictureIsAResource) {
    Q_INIT_RESOURCE(wiring);
    const std::vector<std::string> names = TemplatePictureNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        const QImage picture(QStringLiteral(":/wiring/") + QString::fromStdString(name));
        EXPECT_FALSE(picture.isNull()) << name;
    }
}

TEST(WiringPictures, DeviceBodiesFitTheirPlace) {
    Q_INIT_RESOURCE(wiring);
    for (const char* name : {"DEVICE_GN", "DEVICE_GR", "DEVICE_SW"})
        EXPECT_EQ(QImage(QStringLiteral(":/wiring/") + QLatin1String(name)).size(), QSize(129, 144))
            << name;
}

namespace {

// Wires are drawn in this colour, without anti-aliasing (resources/images/wiring/draw_wiring.sh).
constexpr QRgb kWire = qRgb(0x1f, 0x5f, 0xa8);

bool IsWire(const QImage& image, int x, int y) {
    return image.rect().contains(x, y) && image.pixel(x, y) == (kWire | 0xff000000u);
}

bool IsDrawn(const QImage& image, int x, int y) {
    return image.rect().contains(x, y) && qAlpha(image.pixel(x, y)) > 128 && !IsWire(image, x, y);
}

// The ends of the wires that touch nothing: pixels of wire with at most one wire neighbour
// and nothing drawn around them.
std::vector<QPoint> LooseWireEnds(const QImage& image) {
    std::vector<QPoint> loose;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!IsWire(image, x, y))
                continue;
            const int neighbours = IsWire(image, x - 1, y) + IsWire(image, x + 1, y) +
                                   IsWire(image, x, y - 1) + IsWire(image, x, y + 1);
            if (neighbours > 1)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    touches = touches || IsDrawn(image, x + dx, y + dy);
            if (!touches)
                loose.emplace_back(x, y);
        }
    return loose;
}

} // namespace

TEST(WiringPictures, NoWireEndsInTheAir) {
    Q_INIT_RESOURCE(wiring);
    const QStringList names = QDir(QStringLiteral(":/wiring")).entryList();
    ASSERT_GT(names.size(), 50);
    int wired = 0;
    for (const QString& name : names) {
        const QImage image =
            QImage(QStringLiteral(":/wiring/") + name).convertToFormat(QImage::Format_ARGB32);
        bool hasWire = false;
        for (int y = 0; y < image.height() && !hasWire; ++y)
            for (int x = 0; x < image.width() && !hasWire; ++x)
                hasWire = IsWire(image, x, y);
        wired += hasWire;
        for (const QPoint& end : LooseWireEnds(image))
            ADD_FAILURE() << name.toStdString() << ": a wire ends in the air at " << end.x() << ","
                          << end.y();
    }
    EXPECT_GT(wired, 50); // the check sees the wires: they keep their colour
}
