/*
 * Turns the mb_diag template rows into the texts of a device's diagnostics window. Start
 * identifies the device, loads the rows for its type and firmware and keeps the visible ones. Each
 * Refresh then decodes every row through TSource, which reads registers over the link. It formats
 * each value either as a number through a checked printf pattern or as a bit-set list against the
 * row's option list. Failing_ lasts across refreshes, so a failing read is reported once until it
 * succeeds, and LastBits_ keeps each bit-set row's last value to mark changes; Start must run
 * before Refresh.
 */
#include "devcomm/device_diagnostics.h"

#include "devcomm/identify_device.h"
#include "params/bit_set_text.h"
#include "params/decode_parameter.h"

#include <cmath>

namespace {

// Caps on a directive's width and precision; ReadNumber already stops at two digits, so these caps
// act on values up to 99.
constexpr int MaxWidth = 64;
constexpr int MaxPrecision = 30;

// The one directive of a pattern, rebuilt from the parts that were checked.
struct TDirective {
    // Start is the index of the '%', End the index just past the conversion letter.
    qsizetype Start = 0;
    qsizetype End = 0;
    QString Text; // "%" + flags + width + precision + conversion
};

// Reads digits from at on; false when there are more than two (a width or precision of three
// digits is already beyond what any label shows).
bool ReadNumber(const QString& text, qsizetype& at, int& number) {
    number = 0;
    const qsizetype start = at;
    // Only ASCII digits count, since a digit's value is taken as its code minus '0'; for example,
    // "12.5" from 0 leaves number 12 and at 2, and "123" fails on the third digit.
    while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
        number = number * 10 + (text[at].unicode() - '0');
        if (++at - start > 2)
            return false;
    }
    return true;
}

// Parses the directive that starts at the '%' at position at.
std::optional<TDirective> ParseDirective(const QString& pattern, qsizetype at) {
    TDirective d;
    // Example: "%-8.2lf V" at 0 gives Text "%-8.2f" and End 7, the index of the space; the 'l' is
    // dropped.
    d.Start = at++;
    d.Text = QStringLiteral("%");
    // Flags may repeat and come in any order; each is copied as it stands.
    while (at < pattern.size() && QStringLiteral("-+ #0").contains(pattern[at]))
        d.Text += pattern[at++];
    int width = 0;
    const qsizetype widthStart = at;
    // A missing width reads as 0 and copies nothing into Text.
    if (!ReadNumber(pattern, at, width) || width > MaxWidth)
        return std::nullopt;
    d.Text += pattern.mid(widthStart, at - widthStart);
    if (at < pattern.size() && pattern[at] == QLatin1Char('.')) {
        ++at;
        int precision = 0;
        const qsizetype precisionStart = at;
        if (!ReadNumber(pattern, at, precision) || precision > MaxPrecision)
            return std::nullopt;
        d.Text += QLatin1Char('.') + pattern.mid(precisionStart, at - precisionStart);
    }
    // "%lf" means the same as "%f".
    if (at < pattern.size() && pattern[at] == QLatin1Char('l'))
        ++at;
    // Only floating-point conversions pass, because the value formatted is always a double; a
    // pattern ending before the conversion letter is rejected.
    if (at >= pattern.size() || !QStringLiteral("fFeEgG").contains(pattern[at]))
        return std::nullopt;
    d.Text += pattern[at++];
    d.End = at;
    return d;
}

// The literal text of a pattern part ("%%" read as "%"); nothing when it holds a directive.
std::optional<QString> Literal(const QString& part) {
    // A single '%' anywhere in the part marks a further directive, which sends the whole pattern
    // to general notation; for example, " %%" yields " %".
    QString text;
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part[i] != QLatin1Char('%')) {
            text += part[i];
            continue;
        }
        if (i + 1 >= part.size() || part[i + 1] != QLatin1Char('%'))
            return std::nullopt;
        text += QLatin1Char('%');
        ++i;
    }
    return text;
}

// The position of the first '%' that is not part of "%%", or -1.
qsizetype FirstDirective(const QString& pattern) {
    // Example: "100%% %.1f" gives 6, the "%%" pair being skipped; a trailing lone '%' is returned
    // as well and then rejected by ParseDirective.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%'))
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('%'))
            ++i;
        else
            return i;
    }
    return -1;
}

QString WithDecimalPoint(QString number, QChar decimalPoint) {
    // Every '.' of the formatted number is replaced; a number from these conversions holds at most
    // one.
    return number.replace(QLatin1Char('.'), decimalPoint);
}

// Decoded texts of the text types are SQL literals; the window shows the text itself.
QString Unquoted(const std::string& text) {
    // Example: "'it''s'" becomes "it's"; text not enclosed in quotes is returned unchanged.
    QString value = QString::fromStdString(text);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) &&
        value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

} // namespace

QString FirmwareText(uint16_t version) {
    // Example: 0xAB1C gives "AB.1.C"; toUpper turns the hexadecimal letters to capitals.
    return QStringLiteral("%1.%2.%3")
        .arg(version >> 8, 2, 16, QLatin1Char('0'))
        .arg(version >> 4 & 0xF, 1, 16)
        .arg(version & 0xF, 1, 16)
        .toUpper();
}

QString DiagRowsQuery(const TDeviceInfo& info) {
    // Versions are compared as text, so the format of VersionText decides their order; an empty
    // minversion or maxversion leaves that bound open.
    const QString version = VersionText(info);
    return QStringLiteral("SELECT * FROM mb_diag WHERE devid='") + DeviceTypeCode(info) +
           QStringLiteral("'") + QStringLiteral(" AND (minversion='' OR minversion<='") + version +
           QStringLiteral("') AND (maxversion='' OR maxversion>='") + version +
           QStringLiteral("')") + QStringLiteral(" ORDER BY sorting");
}

std::vector<TDiagRow> LoadDiagRows(TDbQuery& query, const TDeviceInfo& info) {
    std::vector<TDiagRow> rows;
    query.Open(DiagRowsQuery(info), 0);
    for (; !query.Eof(); query.Next()) {
        TDiagRow row;
        TParameterRow& r = row.Register;
        r.id = query.FieldAsInteger(QStringLiteral("id"));
        r.sorting = query.FieldAsInteger(QStringLiteral("sorting"));
        r.modreg = query.FieldAsInteger(QStringLiteral("modreg"));
        r.regcnt = query.FieldAsInteger(QStringLiteral("regcnt"));
        r.access = query.FieldAsInteger(QStringLiteral("access"));
        r.type = query.FieldAsString(QStringLiteral("type")).toStdString();
        r.block = query.FieldAsString(QStringLiteral("block")).toStdString();
        r.byteofs = query.FieldAsString(QStringLiteral("byteofs")).toStdString();
        r.textID = query.FieldAsInteger(QStringLiteral("textID"));
        row.Format = query.FieldAsString(QStringLiteral("format"));
        // Offset and factor fall back to 0 and 1, so a row without them shows the decoded value
        // unchanged.
        row.Offset = DiagDecimal(query.FieldAsString(QStringLiteral("offset")), 0.0);
        row.Factor = DiagDecimal(query.FieldAsString(QStringLiteral("factor")), 1.0);
        rows.push_back(std::move(row));
    }
    query.Close();
    return rows;
}

double DiagDecimal(const QString& text, double fallback) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString FormatDiagValue(const QString& pattern, double value, QChar decimalPoint) {
    // The general text comes first because every rejected pattern below returns it.
    const QString general = WithDecimalPoint(QString::asprintf("%g", value), decimalPoint);
    const qsizetype at = FirstDirective(pattern);
    if (at < 0)
        return general;
    const std::optional<TDirective> directive = ParseDirective(pattern, at);
    if (!directive)
        return general;
    const std::optional<QString> before = Literal(pattern.left(directive->Start));
    const std::optional<QString> after = Literal(pattern.mid(directive->End));
    if (!before || !after)
        return general;
    // The directive was rebuilt from checked parts only, so it is safe to format with.
    const QString number = QString::asprintf(directive->Text.toLatin1().constData(), value);
    return *before + WithDecimalPoint(number, decimalPoint) + *after;
}

QString BitListText(const TOptionList& list, int32_t value, const TCaptionLookup& caption,
                    const TBitWords& words) {
    QStringList lines;
    const QString on = QStringLiteral("■ ");
    const QString off = QStringLiteral("○ ");
    const std::vector<TBitState> states = BitStates(list, value);
    // A multiple-choice list shows every option with its state word; otherwise only the active
    // options are listed.
    if (list.multiple) {
        for (const TBitState& state : states)
            lines << (state.On ? on : off) + caption(state.textID) + QStringLiteral(": ") +
                         (state.On ? words.On : words.Off);
        return lines.join(QLatin1Char('\n'));
    }
    for (const TBitState& state : states)
        if (state.On)
            lines << on + caption(state.textID);
    return lines.isEmpty() ? QStringLiteral("OK") : lines.join(QLatin1Char('\n'));
}

int BitListHeight(const TOptionList* list) {
    // Example: a multiple-choice list of 4 options gives 68; a missing or single-choice list gets
    // the fixed height.
    if (list && list->multiple)
        return list->OptionCount() * 15 + 8;
    return 23;
}

// Reads rows' registers through the link. A read that fails is reported once, until that read
// goes through again; and one refresh reports at most one failure, so a device that stops
// answering says so once, not once per row.
class TDeviceDiagnostics::TSource : public TRegisterSource {
public:
    // Failing_ belongs to the diagnostics and outlives this source, which Refresh creates anew
    // each tick; Reported_ therefore covers one refresh only.
    TSource(TDeviceContext& context, std::set<std::pair<int, int>>& failing)
        : Context_(context), Failing_(failing) {}
    bool ReadRegisters(int startRegister, int count, std::vector<uint16_t>& registers) override {
        TDeviceLink& link = Context_.Link;
        // Starting from ioTimeOut makes a register below 40001, or a port that will not open,
        // count as a time-out.
        TProtocolIOResult result = ioTimeOut;
        if (startRegister >= 40001 && link.OpenConnection())
            result = link.ReadBlock(link.Station(), startRegister - 40001, count, registers);
        const std::pair<int, int> read{startRegister, count};
        // A read counts only when it returned exactly count registers; asking for 2 and getting 1
        // with ioOk is reported as ioEmptyPacket.
        if (result == ioOk && registers.size() == static_cast<size_t>(count)) {
            Failing_.erase(read);
            return true;
        }
        // A message needs both nothing reported in this refresh and the read newly entering
        // Failing_. Otherwise service mode still detaches, as CheckReadResult would, so the next
        // open attaches afresh.
        if (!Reported_ && Failing_.insert(read).second) {
            CheckReadResult(Context_, result == ioOk ? ioEmptyPacket : result);
            Reported_ = true;
        } else if (Context_.ServiceMode) {
            link.Detach();
        }
        // When Reported_ is already set, the insert above is skipped by short-circuit, so this
        // line still marks the read as failing.
        Failing_.insert(read);
        return false;
    }

private:
    TDeviceContext& Context_;
    std::set<std::pair<int, int>>& Failing_;
    bool Reported_ = false;
};

TDeviceDiagStart TDeviceDiagnostics::Start(TDbQuery& templateQuery) {
    // Clearing first keeps rows, bit values and failures of an earlier device from reaching this
    // one.
    Rows_.clear();
    LastBits_.clear();
    Failing_.clear();
    TProtocolIOResult failure = ioNone;
    if (!IdentifyDevice(Context_, Info_, &failure)) {
        Context_.Messages.ShowMessage(WithCause(Context_, Context_.Texts.NoDeviceFound, failure));
        return ddNoDevice;
    }
    if (OnIdentified)
        OnIdentified();
    std::vector<TDiagRow> rows = LoadDiagRows(templateQuery, Info_);
    // A type with no rows at all is reported; rows that are all hidden still give ddStarted with
    // nothing to show.
    if (rows.empty()) {
        Context_.Messages.ShowMessage(NotAvailableText);
        return ddNoRows;
    }
    // Hidden rows are those with access bit 4 set.
    for (TDiagRow& row : rows)
        if (!row.Hidden())
            Rows_.push_back(std::move(row));
    return ddStarted;
}

const TOptionList* TDeviceDiagnostics::OptionListOf(const TDiagRow& row) const {
    return OptionLists_.Find(row.Register.type);
}

QString TDeviceDiagnostics::ValueText(const TDiagRow& row, const TArrResult& result,
                                      QChar decimalPoint) const {
    // A failed read shows as such: a number made of offset and factor alone would look like a
    // measured value.
    if (result.Status != 0)
        return QString::fromStdString(result.Text);
    // Types outside the numeric list below are shown as their decoded text, without SQL quotes.
    const std::string& type = row.Register.type;
    double value = 0.0;
    if (type == "FLOAT")
        value = result.FloatValue;
    else if (type == "INT16" || type == "UINT16" || type == "INT32")
        value = result.IntValue;
    else if (type == "UINT32")
        value = result.UIntValue;
    else
        return Unquoted(result.Text);
    // Offset is added before scaling: an INT16 of 235 with offset 0, factor 0.1 and pattern "%.1f"
    // shows "23.5".
    return FormatDiagValue(row.Format, (value + row.Offset) * row.Factor, decimalPoint);
}

std::vector<TDiagValue> TDeviceDiagnostics::Refresh(QChar decimalPoint) {
    // Clearing the cache once per tick makes each tick read the device anew.
    ReadCache_.Clear();
    std::vector<TDiagValue> values;
    TSource source(Context_, Failing_);
    int bitIndex = 0;
    for (size_t i = 0; i < Rows_.size(); ++i) {
        const TDiagRow& row = Rows_[i];
        const TArrResult result = DecodeParameter(row.Register, ReadCache_, source);
        TDiagValue value;
        value.Index = static_cast<int>(i);
        if (!row.IsBitSet()) {
            value.Text = ValueText(row, result, decimalPoint);
            values.push_back(std::move(value));
            continue;
        }
        // Bit-set rows are numbered on their own; LastBits_ grows as they are met, with new
        // entries empty, so the first value after Start counts as changed.
        value.BitIndex = bitIndex++;
        if (LastBits_.size() < static_cast<size_t>(bitIndex))
            LastBits_.resize(static_cast<size_t>(bitIndex));
        std::optional<int32_t>& last = LastBits_[static_cast<size_t>(value.BitIndex)];
        const std::optional<int32_t> now =
            result.Status == 0 ? std::optional<int32_t>(result.IntValue) : std::nullopt;
        // After a failure (last empty) the next good value repaints, whatever it is.
        value.Changed = !now || last != now;
        if (!now)
            value.Text = QString::fromStdString(result.Text);
        else if (const TOptionList* list = OptionListOf(row))
            value.Text = BitListText(*list, *now, Caption_, BitWords);
        else
            value.Text = QString::number(*now);
        // An empty value is stored too, so the next good value repaints.
        last = now;
        values.push_back(std::move(value));
    }
    return values;
}
