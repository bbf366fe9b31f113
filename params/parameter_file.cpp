/*
 * Writes parameter sets as JSON or CSV text and reads them back. Writing assembles the text by
 * hand: header fields first, then one record per entry holding the ten row columns. Reading
 * refuses oversized content, strips a byte order mark, and picks JSON when the first non-blank
 * character is '{', CSV otherwise. Both readers wrap each header and row in a TFieldSource that
 * returns a named field as text. That lets ReadHeader and ReadRow serve both forms, and ReadRows
 * keeps the file order and refuses duplicate keys.
 */
#include "params/parameter_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

// This marker is written as the first header field, and reading requires it exactly.
constexpr const char* kFormatName = "parsetta-parameters";

// The row columns in file order; the first four identify the row.
const char* const kRowColumns[] = {"node",   "sorting", "register", "offset",       "type",
                                   "access", "value",   "display",  "node_caption", "caption"};

// ---- writing ---------------------------------------------------------------------------------

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Each row is one line of JSON. Key parts and access are written as bare numbers; every other
// field goes through JsonString.
std::string JsonRow(const TParameterEntry& e) {
    const TParameterKey& k = e.Key;
    return "{\"node\": " + std::to_string(k.Node) + ", \"sorting\": " + std::to_string(k.Sorting) +
           ", \"register\": " + std::to_string(k.Register) +
           ", \"offset\": " + std::to_string(k.Offset) + ", \"type\": " + JsonString(e.Type()) +
           ", \"access\": " + std::to_string(e.Access()) + ", \"value\": " + JsonString(e.Value()) +
           ", \"display\": " + JsonString(e.Display) +
           ", \"node_caption\": " + JsonString(e.NodeCaption) +
           ", \"caption\": " + JsonString(e.Caption) + "}";
}

// One field of the device data: its key, its text and whether JSON writes it as a number.
struct THeaderField {
    std::string Key;
    std::string Text;
    // A field marked as a number is written unquoted in JSON; CSV quotes by content alone.
    bool Number = false;
};

// The order here is the order in the file, with the format marker first.
std::vector<THeaderField> HeaderFields(const TParameterSetHeader& h) {
    return {{"format", kFormatName},
            {"version", std::to_string(h.Version), true},
            {"brand", h.Brand},
            {"time", h.Time},
            {"language", h.Language},
            {"type_code", h.TypeCode},
            {"template", std::to_string(h.TemplateId), true},
            {"template_name", h.TemplateName},
            {"firmware", h.Firmware},
            {"identification", h.Identification},
            {"address", std::to_string(h.Address), true},
            {"measuring_point", h.MeasuringPoint}};
}

std::string WriteJson(const TParameterSet& set) {
    std::string out = "{\n";
    for (const THeaderField& f : HeaderFields(set.Header))
        out += "  " + JsonString(f.Key) + ": " + (f.Number ? f.Text : JsonString(f.Text)) + ",\n";
    out += "  \"parameters\": [\n";
    for (size_t i = 0; i < set.Entries.size(); ++i) {
        out += "    " + JsonRow(set.Entries[i]);
        // Every row but the last is followed by a comma.
        out += i + 1 < set.Entries.size() ? ",\n" : "\n";
    }
    return out + "  ]\n}\n";
}

std::string CsvField(std::string_view text) {
    // A field is quoted when it holds a comma, quote, CR or LF, or when it begins or ends with a
    // blank. An empty field stays unquoted.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // Quotes are doubled inside a quoted field: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string WriteCsv(const TParameterSet& set) {
    std::string out;
    for (const THeaderField& f : HeaderFields(set.Header))
        out += f.Key + "," + CsvField(f.Text) + "\r\n";
    // This empty line ends the header. ReadCsv stops its header loop at the first empty record and
    // expects the column line right after it.
    out += "\r\n";
    for (size_t i = 0; i < std::size(kRowColumns); ++i)
        out += std::string(i ? "," : "") + kRowColumns[i];
    out += "\r\n";
    for (const TParameterEntry& e : set.Entries) {
        const TParameterKey& k = e.Key;
        // The order must match kRowColumns, since the column line was written from that table.
        const std::string fields[] = {std::to_string(k.Node),
                                      std::to_string(k.Sorting),
                                      std::to_string(k.Register),
                                      std::to_string(k.Offset),
                                      e.Type(),
                                      std::to_string(e.Access()),
                                      e.Value(),
                                      e.Display,
                                      e.NodeCaption,
                                      e.Caption};
        for (size_t i = 0; i < std::size(fields); ++i)
            out += (i ? "," : "") + CsvField(fields[i]);
        // Records end with CR LF, which SplitCsv reads as a single line break.
        out += "\r\n";
    }
    return out;
}

// ---- reading ---------------------------------------------------------------------------------

TFileReadResult Problem(TFileProblem problem, std::string detail) {
    TFileReadResult result;
    result.Problem = problem;
    result.Detail = std::move(detail);
    return result;
}

// One field of the file as text, whichever form it came in; nothing when it is missing.
using TFieldSource = std::function<std::optional<std::string>(const char* name)>;

// Texts longer than ten characters are rejected before parsing, so "12345678901" gives nothing.
// std::stol skips leading blanks, and a full-length match is required, so "12x" fails. The int32
// range test matters where long is 64 bits. Parse exceptions become nothing.
std::optional<int> IntegerOf(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    size_t used = 0;
    try {
        const long value = std::stol(text, &used);
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<int>(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the header fields; an empty detail means success.
std::string ReadHeader(const TFieldSource& field, TParameterSetHeader& h, TFileProblem& problem) {
    // The problem starts as "not a parameter file", so every return before the version test
    // reports that. The version test switches it to fpVersion, and full success sets fpNone.
    problem = fpNotParameterFile;
    // A missing format field reads as empty, which does not match the marker.
    if (field("format").value_or("") != kFormatName)
        return "no \"format\": \"" + std::string(kFormatName) + "\"";
    const std::string version = field("version").value_or("");
    const auto number = IntegerOf(version);
    // Only the exact file version is read. The detail gives the version text found, or "none" when
    // it is missing.
    if (!number || *number != kParameterFileVersion) {
        problem = fpVersion;
        return version.empty() ? "none" : version;
    }
    h.Version = *number;
    std::string* texts[] = {&h.Brand,        &h.Time,     &h.Language,       &h.TypeCode,
                            &h.TemplateName, &h.Firmware, &h.Identification, &h.MeasuringPoint};
    const char* textNames[] = {"brand",         "time",     "language",       "type_code",
                               "template_name", "firmware", "identification", "measuring_point"};
    // Missing text fields become empty strings, not errors.
    for (size_t i = 0; i < std::size(texts); ++i)
        *texts[i] = field(textNames[i]).value_or("");
    const auto templateId = IntegerOf(field("template").value_or(""));
    // A missing address defaults to "0", while a missing template fails. An empty type code also
    // fails.
    const auto address = IntegerOf(field("address").value_or("0"));
    if (h.TypeCode.empty() || !templateId || !address)
        return "device data: type_code, template or address missing or not a number";
    h.TemplateId = *templateId;
    h.Address = *address;
    problem = fpNone;
    return {};
}

// Reads one row; an empty detail means success.
std::string ReadRow(const TFieldSource& field, TParameterEntry& e) {
    // All five fields must be integers of 0 or more; access is stored straight into the row.
    int* numbers[] = {&e.Key.Node, &e.Key.Sorting, &e.Key.Register, &e.Key.Offset, &e.Row.access};
    const char* numberNames[] = {"node", "sorting", "register", "offset", "access"};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const auto value = IntegerOf(field(numberNames[i]).value_or(""));
        if (!value || *value < 0)
            return std::string("field \"") + numberNames[i] + "\" missing or not a number";
        *numbers[i] = *value;
    }
    const auto type = field("type");
    const auto value = field("value");
    // The type must be non-empty. The value may be an empty text but must be present; in JSON it
    // must be a string or a number.
    if (!type || type->empty())
        return "field \"type\" missing";
    if (!value)
        return "field \"value\" missing or not a text";
    e.Row.type = *type;
    e.Row.value = *value;
    // The row also carries the key's register and sorting.
    e.Row.modreg = e.Key.Register;
    e.Row.sorting = e.Key.Sorting;
    // Display and captions are optional and default to empty.
    e.Display = field("display").value_or("");
    e.NodeCaption = field("node_caption").value_or("");
    e.Caption = field("caption").value_or("");
    return {};
}

TFileReadResult ReadRows(TFileReadResult result, const std::vector<TFieldSource>& rows) {
    // The first repeated key stops reading, with that key as the detail.
    std::set<TParameterKey> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        TParameterEntry entry;
        const std::string detail = ReadRow(rows[i], entry);
        if (!detail.empty())
            return Problem(fpBadRow, "parameter " + std::to_string(i + 1) + ": " + detail);
        if (!seen.insert(entry.Key).second)
            return Problem(fpDuplicateRow, KeyText(entry.Key));
        result.Set.Entries.push_back(std::move(entry));
    }
    return result;
}

// A JSON value as the text the fields are read from: texts as they are, integral numbers in
// decimal (a value typed as a number is taken), anything else as nothing.
std::optional<std::string> JsonText(const QJsonValue& value) {
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Integral numbers below 1e15 become plain digits, so 3.0 gives "3". Other numbers are
        // written with 17 significant digits, so 2.5 gives "2.5", which IntegerOf rejects for
        // integer fields. Booleans, null, arrays, objects and missing keys give nothing.
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return QByteArray::number(number, 'g', 17).toStdString();
    }
    return std::nullopt;
}

TFieldSource JsonFields(const QJsonObject& object) {
    // The object is captured by value because the row objects are temporaries, while the sources
    // are called later in ReadRows.
    return [object](const char* name) { return JsonText(object.value(QLatin1String(name))); };
}

TFileReadResult ReadJson(std::string_view content) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(content.data(), static_cast<qsizetype>(content.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return Problem(fpNotParameterFile, "JSON error at byte " + std::to_string(error.offset) +
                                               ": " + error.errorString().toStdString());
    if (!doc.isObject())
        return Problem(fpNotParameterFile, "not a JSON object");
    const QJsonObject root = doc.object();
    TFileReadResult result;
    TFileProblem problem;
    const std::string detail = ReadHeader(JsonFields(root), result.Set.Header, problem);
    if (!detail.empty())
        return Problem(problem, detail);
    // "parameters" must be an array. An empty array reads as a set without rows.
    if (!root.value(QLatin1String("parameters")).isArray())
        return Problem(fpNotParameterFile, "no \"parameters\" list");
    std::vector<TFieldSource> rows;
    for (const QJsonValue& row : root.value(QLatin1String("parameters")).toArray()) {
        // Every element must be an object; the first that is not stops reading.
        if (!row.isObject())
            return Problem(fpBadRow,
                           "parameter " + std::to_string(rows.size() + 1) + ": not a JSON object");
        rows.push_back(JsonFields(row.toObject()));
    }
    return ReadRows(std::move(result), rows);
}

// Splits CSV text into records of fields (quoted fields may hold commas, quotes and line
// breaks). False for a quoted field that is never closed.
bool SplitCsv(std::string_view text, std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            // fieldStarted marks a quoted empty field ("") as present, so the record still counts
            // it.
            quoted = fieldStarted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            // After a comma a field has started, so "a," at a line end yields {"a", ""}.
            fieldStarted = true;
        } else if (c == '\r' || c == '\n') {
            // A CR LF pair is consumed as one line break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // A blank line yields an empty record, which is how the header separator is seen.
            if (fieldStarted || !field.empty())
                record.push_back(std::move(field));
            records.push_back(std::move(record));
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return false;
    // A last record without a closing line break is still kept.
    if (fieldStarted || !field.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return true;
}

TFileReadResult ReadCsv(std::string_view content) {
    std::vector<std::vector<std::string>> records;
    if (!SplitCsv(content, records))
        return Problem(fpNotParameterFile, "CSV: a quoted field is not closed");
    std::map<std::string, std::string> header;
    size_t i = 0;
    // Header records run up to the first empty record, and each must have exactly two fields. A
    // repeated key keeps its last value.
    for (; i < records.size() && !records[i].empty(); ++i) {
        if (records[i].size() != 2)
            return Problem(fpNotParameterFile,
                           "CSV line " + std::to_string(i + 1) + ": not a \"key,value\" line");
        header[records[i][0]] = records[i][1];
    }
    TFileReadResult result;
    TFileProblem problem;
    const auto headerField = [&header](const char* name) -> std::optional<std::string> {
        const auto found = header.find(name);
        return found == header.end() ? std::nullopt : std::optional(found->second);
    };
    const std::string detail = ReadHeader(headerField, result.Set.Header, problem);
    if (!detail.empty())
        return Problem(problem, detail);
    // The increment steps over the empty separator record. When the header ran to the end of the
    // file, nothing is left for the column line.
    if (++i >= records.size())
        return Problem(fpNotParameterFile, "CSV: no line of column names");
    // Rows look their fields up by column name, so columns may come in any order. Unknown columns
    // are ignored, and a missing column reads as a missing field.
    const std::vector<std::string> columns = records[i];
    std::vector<TFieldSource> rows;
    for (++i; i < records.size(); ++i) {
        // Blank lines between rows are skipped.
        if (records[i].empty())
            continue;
        if (records[i].size() != columns.size())
            return Problem(fpBadRow, "CSV line " + std::to_string(i + 1) + ": " +
                                         std::to_string(records[i].size()) + " fields, " +
                                         std::to_string(columns.size()) + " expected");
        // Each source holds its own copy of the column names and of its record.
        rows.push_back([columns, record = records[i]](const char* name) {
            for (size_t c = 0; c < columns.size(); ++c) {
                // When a column name repeats, the first column with that name wins.
                if (columns[c] == name)
                    return std::optional<std::string>(record[c]);
            }
            return std::optional<std::string>();
        });
    }
    return ReadRows(std::move(result), rows);
}

} // namespace

std::string WriteParameterFile(const TParameterSet& set, TFileFormat format) {
    return format == ffCsv ? WriteCsv(set) : WriteJson(set);
}

TFileReadResult ReadParameterFile(std::string_view content) {
    // The size is checked before any parsing.
    if (static_cast<qint64>(content.size()) > kMaxParameterFileBytes)
        return Problem(fpTooLarge, std::to_string(content.size()));
    // The byte order mark is dropped before the first character is examined.
    if (content.starts_with("\xEF\xBB\xBF")) // a spreadsheet's byte order mark
        content.remove_prefix(3);
    const size_t first = content.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return Problem(fpNotParameterFile, "the file is empty");
    // JSON receives the content with any leading blanks, which its parser accepts.
    return content[first] == '{' ? ReadJson(content) : ReadCsv(content);
}

TFileReadResult ReadParameterFileAt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Problem(fpUnreadable, file.errorString().toStdString());
    // The size is tested before reading, and the read is capped one byte past the limit. A file
    // that grew after the test still fails the size check in ReadParameterFile.
    if (file.size() > kMaxParameterFileBytes)
        return Problem(fpTooLarge, std::to_string(file.size()));
    const QByteArray content = file.read(kMaxParameterFileBytes + 1);
    return ReadParameterFile(std::string_view(content.constData(), content.size()));
}

TFileFormat FileFormatOfName(const QString& path) {
    // A "csv" suffix in any letter case selects CSV; any other suffix, or none, selects JSON.
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
               ? ffCsv
               : ffJson;
}
