/*
 * Checks the codec between parameter text and device bytes. DecodeStreamValue reads a typed value
 * at an offset of a byte stream into a result prepared by StartResult, and EncodeParameterValue
 * writes text into a buffer and returns the bytes written; a round-trip test ties the two
 * together. Numbers are stored high byte first, and FLOAT text follows the decimal separator set
 * by SetDecimalSeparator, shared state that each test changing it sets back to '.'.
 * IsEncodableValue, ParamTypeOf and TypeWidth are checked against case tables.
 */
#include "params/decimal_text.h"
#include "params/parameter_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Blanks(Bytes head, size_t width) {
    // Pads with 0x20 up to the fixed width of a text field.
    head.resize(width, 0x20);
    return head;
}

// One decode expectation; UINT32 cases expect only UIntValue set, the others leave it 0.
struct DecodeCase {
    const char* type;
    Bytes stream;
    int offset;
    int byteCount;
    const char* text;
    int32_t intValue;
    uint32_t uintValue;
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {
protected:
    // The separator is shared with other tests; fixing it keeps these cases independent of test
    // order.
    void SetUp() override { SetDecimalSeparator('.'); }
};

TEST_P(DecodeTable, DecodesTextAndNumber) {
    const DecodeCase& c = GetParam();
    TArrResult result = StartResult(c.type);
    EXPECT_TRUE(DecodeStreamValue(c.type, c.stream, c.offset, c.byteCount, result));
    EXPECT_EQ(result.Text, c.text);
    EXPECT_EQ(result.IntValue, c.intValue);
    EXPECT_EQ(result.UIntValue, c.uintValue);
    EXPECT_EQ(result.Status, 0);
}

// High byte first: {0x00, 0x01, 0x00, 0x00} gives 65536, and UINT16 at offset 1 reads 0x12 and
// 0x34, giving 4660. Text types come back in single quotes; an unknown or lowercase type name
// decodes to "''" and still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Types, DecodeTable,
    testing::Values(
        DecodeCase{"INT16", {0xFF, 0xFE}, 0, 2, "-2", -2, 0},
        DecodeCase{"UINT16", {0xFF, 0xFE}, 0, 2, "65534", 65534, 0},
        DecodeCase{"INT16", {0x80, 0x00}, 0, 2, "-32768", -32768, 0},
        DecodeCase{"INT32", {0x00, 0x01, 0x00, 0x00}, 0, 4, "65536", 65536, 0},
        DecodeCase{"INT32", {0xFF, 0xFF, 0xFF, 0xFE}, 0, 4, "-2", -2, 0},
        DecodeCase{"UINT32", {0xFF, 0xFF, 0xFF, 0xFE}, 0, 4, "4294967294", 0, 4294967294u},
        DecodeCase{"UINT16", {0x00, 0x12, 0x34}, 1, 2, "4660", 0x1234, 0},
        // option lists: one byte only for a byte count of 1, else 16 bits
        DecodeCase{"SELECT_MODE", {0x01, 0x02}, 0, 2, "258", 258, 0},
        DecodeCase{"SELECT_MODE", {0x01, 0x02}, 1, 1, "2", 2, 0},
        DecodeCase{"BINARY_ALARMS", {0x80, 0x01}, 0, 2, "32769", 32769, 0},
        DecodeCase{"BINARY_ALARMS", {0xFF, 0x01}, 0, 1, "255", 255, 0},
        DecodeCase{"ASCII16", Blanks({0x41, 0x42}, 16), 0, 16, "'AB'", 0, 0},
        // erased memory and control bytes are blanks; inner apostrophes are doubled
        DecodeCase{"ASCII16", Blanks({0xFF, 'O', '\'', 'K', 0x00, 0x00}, 16), 0, 16, "'O''K'", 0,
                   0},
        DecodeCase{"ASCII24", Blanks({'T', 'a', 'g', 0x01, 'X'}, 24), 0, 24, "'Tag X'", 0, 0},
        DecodeCase{"ASCII16", Blanks({0x4D, 0xE4, 0x72}, 16), 0, 16, "'M\xC3\xA4r'", 0, 0},
        DecodeCase{"WHATEVER", {}, 0, 0, "''", 0, 0}, DecodeCase{"", {}, 5, 0, "''", 0, 0},
        DecodeCase{"int16", {0x00, 0x01}, 0, 2, "''", 0, 0}));

TEST(Decode, FloatUsesTheSystemDecimalSeparator) {
    // These four bytes must decode to 1.5, and the text shows whichever separator is set.
    const Bytes bytes{0x3F, 0xC0, 0x00, 0x00};
    for (char separator : {'.', ','}) {
        SetDecimalSeparator(separator);
        TArrResult result = StartResult("FLOAT");
        ASSERT_TRUE(DecodeStreamValue("FLOAT", bytes, 0, 4, result));
        EXPECT_FLOAT_EQ(result.FloatValue, 1.5f);
        EXPECT_EQ(result.Text, std::string("1") + separator + "5");
    }
    SetDecimalSeparator('.');
}

TEST(Decode, ValueBeyondTheStreamFails) {
    const Bytes bytes{0x00, 0x01};
    for (const char* type : {"INT32", "FLOAT", "ASCII16", "INT16"}) {
        TArrResult result = StartResult(type);
        // Offset 1 plus the type's width runs past the two-byte stream, so every type, INT16
        // included, fails with status -1 and text "Error".
        EXPECT_FALSE(DecodeStreamValue(type, bytes, 1, 2, result)) << type;
        EXPECT_EQ(result.Status, -1);
        EXPECT_EQ(result.Text, "Error");
    }
    TArrResult result = StartResult("INT16");
    EXPECT_FALSE(DecodeStreamValue("INT16", bytes, -1, 2, result));
}

struct EncodeCase {
    const char* type;
    const char* text;
    int byteCount;
    Bytes expected;
};

class EncodeTable : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTable, WritesTheTypeWidth) {
    const EncodeCase& c = GetParam();
    // Prefilled with 0xAA so any write past the returned width shows.
    Bytes destination(32, 0xAA);
    const int written = EncodeParameterValue(c.type, c.text, c.byteCount, destination);
    ASSERT_EQ(written, static_cast<int>(c.expected.size()));
    EXPECT_EQ(Bytes(destination.begin(), destination.begin() + written), c.expected);
    for (size_t i = static_cast<size_t>(written); i < destination.size(); ++i)
        ASSERT_EQ(destination[i], 0xAA) << "byte " << i << " beyond the width was touched";
}

// Integers out of range, or text that is no integer, encode as zeros, except UINT32: 4294967301 is
// 2^32 + 5 and encodes as 5. FLOAT reads both separators. Text types write their own width
// whatever the byte count, cutting longer text and padding with blanks. SELECT_ writes one byte
// for a count of 1, two otherwise; unknown or empty types write nothing.
INSTANTIATE_TEST_SUITE_P(
    Types, EncodeTable,
    testing::Values(
        EncodeCase{"INT16", "-2", 2, {0xFF, 0xFE}}, EncodeCase{"INT16", "70000", 2, {0x00, 0x00}},
        EncodeCase{"INT16", "-32769", 2, {0x00, 0x00}}, EncodeCase{"INT16", "abc", 2, {0x00, 0x00}},
        EncodeCase{"INT16", " 12 ", 2, {0x00, 0x0C}},
        EncodeCase{"UINT16", "70000", 2, {0x00, 0x00}},
        EncodeCase{"UINT16", "65535", 2, {0xFF, 0xFF}}, EncodeCase{"UINT16", "-1", 2, {0x00, 0x00}},
        EncodeCase{"INT32", "65536", 4, {0x00, 0x01, 0x00, 0x00}},
        EncodeCase{"INT32", "-2", 4, {0xFF, 0xFF, 0xFF, 0xFE}},
        EncodeCase{"INT32", "2147483648", 4, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{"INT32", "1.5", 4, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{"UINT32", "-5", 4, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{"UINT32", "4294967295", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        EncodeCase{"UINT32", "4294967301", 4, {0x00, 0x00, 0x00, 0x05}},
        EncodeCase{"FLOAT", "1,5", 4, {0x3F, 0xC0, 0x00, 0x00}},
        EncodeCase{"FLOAT", "1.5", 4, {0x3F, 0xC0, 0x00, 0x00}},
        EncodeCase{"FLOAT", "-2", 4, {0xC0, 0x00, 0x00, 0x00}},
        EncodeCase{"FLOAT", "0.1", 4, {0x3D, 0xCC, 0xCC, 0xCD}},
        EncodeCase{"FLOAT", "x", 4, {0x00, 0x00, 0x00, 0x00}},
        EncodeCase{"FLOAT", "1e39", 4, {0x7F, 0x80, 0x00, 0x00}},
        EncodeCase{"ASCII16", "AB", 2, Blanks({0x41, 0x42}, 16)},
        EncodeCase{
            "ASCII16",
            "0123456789ABCDEFGH",
            2,
            {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}},
        EncodeCase{"ASCII24", "M\xC3\xA4r\xE2\x82\xAC", 2, Blanks({'M', 0xE4, 'r', '?'}, 24)},
        EncodeCase{"SELECT_MODE", "3", 1, {0x03}}, EncodeCase{"SELECT_MODE", "256", 1, {0x00}},
        EncodeCase{"SELECT_MODE", "256", 2, {0x01, 0x00}},
        EncodeCase{"SELECT_MODE", "65536", 2, {0x00, 0x00}},
        EncodeCase{"BINARY_ALARMS", "255", 1, {0xFF}},
        EncodeCase{"BINARY_ALARMS", "-1", 2, {0x00, 0x00}}, EncodeCase{"UNKNOWN", "5", 2, {}},
        EncodeCase{"", "5", 2, {}}));

TEST(Encode, TooShortDestinationWritesNothing) {
    Bytes destination(3, 0xAA);
    // Four bytes do not fit in three, so 0 is returned and the buffer is untouched.
    EXPECT_EQ(EncodeParameterValue("INT32", "1", 4, destination), 0);
    EXPECT_EQ(destination, Bytes(3, 0xAA));
}

// What the write pass encodes, the read pass must decode to the same value text.
TEST(Codec, EncodedValuesDecodeBack) {
    // With ',' the FLOAT text round-trips as "-0,25". A byte count of 2 is passed for every type;
    // the type sets the width, and SELECT_X gets two bytes from it.
    SetDecimalSeparator(',');
    const std::vector<std::pair<const char*, const char*>> values{
        {"INT16", "-1234"}, {"UINT16", "40000"},      {"INT32", "-70000"}, {"UINT32", "3000000000"},
        {"FLOAT", "-0,25"}, {"ASCII24", "'Pumpe 3'"}, {"SELECT_X", "7"}};
    for (const auto& [type, text] : values) {
        Bytes bytes(32, 0);
        // Decoded text comes back quoted, so the quotes are removed before encoding.
        const std::string plain = std::string(text).front() == '\''
                                      ? std::string(text).substr(1, std::string(text).size() - 2)
                                      : text;
        const int width = EncodeParameterValue(type, plain, 2, bytes);
        TArrResult result = StartResult(type);
        ASSERT_TRUE(DecodeStreamValue(type, bytes, 0, 2, result));
        EXPECT_EQ(result.Text, text) << type << " over " << width << " bytes";
    }
    SetDecimalSeparator('.');
}

TEST(Codec, OnlyValuesOfTheTypeAreEncodable) {
    const struct {
        const char* type;
        const char* value;
        int bytes;
        bool encodable;
    } cases[] = {
        {"INT16", "-32768", 2, true},      {"INT16", "32768", 2, false},
        {"INT16", "Error", 2, false},      {"INT16", "", 2, false},
        {"INT16", "1.5", 2, false},        {"UINT16", "65535", 2, true},
        {"UINT16", "-1", 2, false},        {"INT32", "-2147483648", 4, true},
        {"UINT32", "4294967295", 4, true}, {"UINT32", "4294967296", 4, false},
        {"FLOAT", "1,5", 4, true},         {"FLOAT", "-0.25", 4, true},
        {"FLOAT", "Error", 4, false},      {"FLOAT", "1e39", 4, false},
        {"SELECT_X", "255", 1, true},      {"SELECT_X", "256", 1, false},
        {"SELECT_X", "256", 2, true},      {"BINARY_X", "Error", 2, false},
        {"ASCII16", "TT-101", 16, true},   {"ASCII16", "", 16, true},
        {"ASCII24", "Error", 24, false},   {"RESERVED", "0", 2, false},
    };
    // The text must parse as the type and fit the width: 256 fits SELECT_X in two bytes but not
    // one, FLOAT 1e39 is refused though EncodeParameterValue still writes bytes for it, an empty
    // ASCII16 text is accepted, and RESERVED "0" is not.
    for (const auto& c : cases)
        EXPECT_EQ(IsEncodableValue(c.type, c.value, c.bytes), c.encodable)
            << c.type << " " << c.value << " in " << c.bytes;
}

TEST(Codec, TypeNames) {
    // Names are trimmed; SELECT_ and BINARY_ need the underscore, and a bare "ASCII" is unknown.
    // TypeWidth gives SELECT one byte only for a count of 1, two for 0, and 0 for an unknown type.
    EXPECT_EQ(ParamTypeOf(" INT16 "), ptINT16);
    EXPECT_EQ(ParamTypeOf("SELECT_"), ptSELECT);
    EXPECT_EQ(ParamTypeOf("BINARY_x"), ptBINARY);
    EXPECT_EQ(ParamTypeOf("SELECT"), ptUnknown);
    EXPECT_EQ(ParamTypeOf("ASCII"), ptUnknown);
    EXPECT_EQ(TypeWidth(ptSELECT, 1), 1);
    EXPECT_EQ(TypeWidth(ptSELECT, 0), 2);
    EXPECT_EQ(TypeWidth(ptUnknown, 2), 0);
}

} // namespace
