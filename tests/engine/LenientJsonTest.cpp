/*
 * Checks how a JSON object is read when its fields may be missing, of the wrong type or out of
 * range. Most tests decode text through one helper and then query the resulting object by
 * converted field name, passing a fallback that gives a rejected value away. Text that is not
 * standard JSON fails as a whole with an error kind, while a well-formed but unusable value costs
 * only its own field or list. The last test feeds in megabyte-sized input and bounds the time
 * taken.
 */
#include "engine/LenientJson.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdint>
#include <limits>

namespace {

// A failed decode is recorded without ending the test. The caller then gets an empty object, so
// its later lookups return defaults and fail in their own right. The message is cut to 200 bytes
// because one test passes in well over a megabyte.
LenientJson parsed(const QByteArray& json)
{
    auto object = LenientJson::parseObject(json);
    EXPECT_TRUE(object.hasValue()) << json.left(200).constData();
    return object.hasValue() ? *object : LenientJson();
}

TEST(LenientJsonTest, SnakeCaseKeysBecomeFieldNames)
{
    // Underscores between other characters are dropped and the next letter is raised, and a run
    // counts as one, so "a__b" gives "aB". Leading and trailing runs stay: "__a_b__" becomes
    // "__aB__". A name made of underscores alone, or an empty one, comes back as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"uptime_seconds", "uptimeSeconds"}, {"disk_io", "diskIo"},     {"p_core_count", "pCoreCount"},
        {"load15", "load15"},                {"uptimeSeconds", "uptimeSeconds"},
        {"_private", "_private"},            {"trailing_", "trailing_"}, {"__a_b__", "__aB__"},
        {"a__b", "aB"},                      {"_", "_"},                 {"", ""},
    };
    for (const auto& [key, field] : cases)
        EXPECT_EQ(LenientJson::fieldName(QString::fromUtf8(key)).toStdString(), field) << key;

    // A digit has no upper case, so "load_15" simply loses its underscore and is stored as
    // "load15".
    const LenientJson json = parsed(R"({"uptime_seconds": 5, "diskSize": "1 TB", "load_15": 2})");
    EXPECT_EQ(json.count("uptimeSeconds"), 5u);
    EXPECT_EQ(json.text("diskSize"), QStringLiteral("1 TB"));
    EXPECT_EQ(json.number("load15"), 2);
    EXPECT_EQ(json.number("load_15"), 0) << "fields are looked up by their converted name only";
}

TEST(LenientJsonTest, OnlyAnObjectOfStandardJsonDecodes)
{
    using Kind = JsonDecodeError::Kind;
    // A complete array is the one shape reported as notAnObject; a bare string or number counts as
    // malformed. An out-of-range number does not excuse other mistakes: "01e999" still fails for
    // its leading zero, and the row with 1e400 fails for the bare word after it.
    const std::pair<QByteArray, Kind> cases[] = {
        {"[1, 2]", Kind::notAnObject},
        {"[]", Kind::notAnObject},
        {"", Kind::malformed},
        {"\"text\"", Kind::malformed},
        {"12", Kind::malformed},
        {"{", Kind::malformed},
        {R"({"a": NaN})", Kind::malformed},
        {R"({"a": Infinity})", Kind::malformed},
        {R"({"a": 1,})", Kind::malformed},
        {R"({"a": 1} // note)", Kind::malformed},
        {R"({"a": 01e999})", Kind::malformed},
        {R"({"a": 1e400, "b": nope})", Kind::malformed},
        {QByteArray("{\"a\": \"\xff\xfe\"}"), Kind::malformed},
        {QByteArray(5000, '['), Kind::malformed},
    };
    for (const auto& [json, kind] : cases) {
        const auto result = LenientJson::parseObject(json);
        // This has to stop the test, because error() below may be read only when there is no
        // value.
        ASSERT_FALSE(result.hasValue()) << json.left(60).constData();
        EXPECT_EQ(result.error().kind, kind) << json.left(60).constData();
        EXPECT_FALSE(result.error().description().isEmpty());
    }
    EXPECT_TRUE(LenientJson::parseObject("  {}\n").hasValue());
}

// Each row: the JSON value of "v", then what integer(), count() and number()
// give with a fallback of 7 (so a default is told apart from a real 0).
struct NumberCase {
    const char* json;
    // An empty optional means the type can't hold the value, so the getter must return the
    // fallback.
    std::optional<qint64> integer;
    std::optional<quint64> count;
    std::optional<double> number;
};

// Exactness is judged by value, not spelling: 12.0 and 1e3 are whole numbers and pass as integers,
// while 12.5 is available through number() alone.
TEST(LenientJsonTest, NumbersAreTakenOnlyWhenTheTypeHoldsThemExactly)
{
    constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
    constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
    // This is 10 to the power 400, far above the largest double of about 1.8e308. It needs a named
    // variable because its row keeps just a pointer to the bytes, which must outlive the loop.
    const QByteArray longNumber = "1" + QByteArray(400, '0');
    // The edges are 2^63 - 1, the last value integer() holds; 2^63, which only count() and
    // number() hold; and 2^64, one past the largest quint64. The row 0.5e-320 is tiny but still
    // representable as a non-zero double, so it is not a whole number, whereas 1e-400 rounds to a
    // true zero.
    const NumberCase cases[] = {
        {"12", 12, 12u, 12.0},
        {"-5", -5, {}, -5.0},
        {"12.5", {}, {}, 12.5},
        {"12.0", 12, 12u, 12.0},
        {"1e3", 1000, 1000u, 1000.0},
        {"-0", 0, 0u, 0.0},
        {"9223372036854775807", int64Max, quint64(int64Max), 9223372036854775807.0},
        {"-9223372036854775808", int64Min, {}, -9223372036854775808.0},
        // Beyond 64 signed bits the reader hands over a double.
        {"9223372036854775808", {}, 9223372036854775808u, 9223372036854775808.0},
        {"1e19", {}, 10000000000000000000u, 1e19},
        {"18446744073709551616", {}, {}, 18446744073709551616.0},
        {"1e300", {}, {}, 1e300},
        // Beyond a double: the field's default, and the document still reads.
        {"1e400", {}, {}, {}},
        {"-1e400", {}, {}, {}},
        {longNumber.constData(), {}, {}, {}},
        {"1e99999999999999999999", {}, {}, {}},
        // Too small for a double: zero.
        {"1e-400", 0, 0u, 0.0},
        {"-2.5E-99999", 0, 0u, 0.0},
        {"0.5e-320", {}, {}, 0.5e-320},
        {"\"12\"", {}, {}, {}},
        {"\"NaN\"", {}, {}, {}},
        {"true", {}, {}, {}},
        {"null", {}, {}, {}},
        {"[1]", {}, {}, {}},
        {"{}", {}, {}, {}},
    };
    for (const NumberCase& c : cases) {
        // The neighbours on both sides show that an unusable "v" leaves the rest of the object
        // intact.
        const LenientJson json =
            parsed(QByteArray(R"({"before": "a", "v": )") + c.json + R"(, "after": "1e400"})");
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json.integer("v", 7), c.integer.value_or(7));
        EXPECT_EQ(json.count("v", 7), c.count.value_or(7));
        EXPECT_EQ(json.number("v", 7), c.number.value_or(7));
        EXPECT_EQ(json.text("before"), QStringLiteral("a"));
        EXPECT_EQ(json.text("after"), QStringLiteral("1e400")) << "text that looks like a number is kept";
    }
}

TEST(LenientJsonTest, ListsAreAllOrNothing)
{
    // One bad element costs the whole list, so "mixed" loses its valid 1 as well. An element too
    // large for a double counts as bad, but one too small becomes 0 and the list stays.
    const LenientJson json = parsed(R"({
        "nums": [1, 2.5, -3], "mixed": [1, "2"], "withNull": [1, null], "huge": [1, 1e400],
        "tiny": [1, 1e-400], "notList": 5,
        "objs": [{"a": 1}, {}], "stray": [{"a": 1}, 2], "nullElement": [{"a": 1}, null],
        "emptyList": []})");
    EXPECT_EQ(json.numbers("nums"), (QList<double>{1, 2.5, -3}));
    EXPECT_EQ(json.numbers("tiny"), (QList<double>{1, 0}));
    for (const char* field : {"mixed", "withNull", "huge", "notList", "missing", "objs"})
        EXPECT_TRUE(json.numbers(field).isEmpty()) << field;

    const QList<LenientJson> objects = json.objects("objs");
    // The empty object is still an element. It must not be skipped, or the positions of later ones
    // would shift.
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects.at(0).integer("a"), 1);
    EXPECT_EQ(objects.at(1).integer("a", 9), 9);
    for (const char* field : {"stray", "nullElement", "emptyList", "nums", "notList", "missing"})
        EXPECT_TRUE(json.objects(field).isEmpty()) << field;

    EXPECT_EQ(json.object("objs").integer("a", 9), 9) << "an array is not an object";
}

TEST(LenientJsonTest, TextAndBooleansKeepTheirKind)
{
    const LenientJson json = parsed(R"({"t": "  Mixed Case \n", "empty": "", "n": 1, "b": true,
                                        "bn": 1, "bs": "true", "nul": null})");
    EXPECT_EQ(json.text("t"), QStringLiteral("  Mixed Case \n"));
    EXPECT_EQ(json.text("n", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(json.text("nul", QStringLiteral("d")), QStringLiteral("d"));
    // A null and an empty QString compare equal, so this line tells present-but-empty text from an
    // absent optional, not one kind of empty string from the other.
    EXPECT_EQ(json.optionalText("empty"), QString());
    EXPECT_FALSE(json.optionalText("n").has_value());
    EXPECT_FALSE(json.optionalText("missing").has_value());
    EXPECT_TRUE(json.boolean("b"));
    // The number 1 is not converted to true; the default of false comes back.
    EXPECT_FALSE(json.boolean("bn"));
    EXPECT_TRUE(json.boolean("bs", true));
}

TEST(LenientJsonTest, LargeAndDeepInputStaysLinear)
{
    // A big list whose last element is stray, and deep nesting under a field.
    QByteArray big = "{\"objs\": [";
    // The trailing comma of the last round is completed by the 7 added below, so 200000 good
    // objects are read before the stray one voids the list.
    for (int i = 0; i < 200000; ++i)
        big += "{\"a\": 1},";
    // A thousand closed levels are accepted as valid JSON. Reading "n" afterwards proves the
    // reader got past them.
    big += "7], \"deep\": " + QByteArray(1000, '[') + QByteArray(1000, ']') + ", \"n\": 3}";
    QElapsedTimer timer;
    timer.start();
    const LenientJson json = parsed(big);
    EXPECT_TRUE(json.objects("objs").isEmpty());
    EXPECT_TRUE(json.numbers("deep").isEmpty());
    EXPECT_EQ(json.integer("n"), 3);
    // Linear input takes a moment even on a loaded machine; a quadratic
    // reader would take hours.
    EXPECT_LT(timer.elapsed(), TestEnvironment::patienceMs());

    // Out-of-range numbers by the thousand take the slower repair path once.
    QByteArray many = "{\"v\": [";
    // As with a single 1e400, the numbers void their list but not the document, so "n" is still
    // found.
    for (int i = 0; i < 100000; ++i)
        many += "1e999,";
    many += "1], \"n\": 4}";
    const LenientJson repaired = parsed(many);
    EXPECT_TRUE(repaired.numbers("v").isEmpty());
    EXPECT_EQ(repaired.integer("n"), 4);
}

} // namespace
