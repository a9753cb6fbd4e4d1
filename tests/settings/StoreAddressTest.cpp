#include "base/PrinterError.h"
#include "settings/PrinterSettings.h"

using namespace harrowmint;

namespace {

const QString refusal = QStringLiteral("Enter an exact HTTPS store address, without a page path or wildcard.");

/// The origin of a typed address, or the sentence of its refusal.
QString originOrRefusal(const QString& typed)
{
    try {
        return PrinterSettings::origin(typed);
    } catch (const PrinterError& error) {
        return error.message();
    }
}

QString repeated(char16_t character, int count)
{
    return QString(count, QChar(character));
}

/// An address of exactly `bytes` bytes: full labels, then one of what is missing.
QString addressOf(qsizetype bytes, const QString& tail = {})
{
    QString address = QStringLiteral("https://") + repeated(u'a', 63);
    while (bytes - address.size() - tail.size() > 64)
        address += QStringLiteral(".") + repeated(u'b', 62);
    address += QStringLiteral(".") + repeated(u'c', static_cast<int>(bytes - address.size() - tail.size() - 1)) + tail;
    return address;
}

struct Address {
    const char* name;
    QString typed;
    QString origin; ///< null when the address is refused
};

void PrintTo(const Address& address, std::ostream* out)
{
    *out << address.typed.toStdString();
}

class StoreAddress : public ::testing::TestWithParam<Address> { };

TEST_P(StoreAddress, GivesItsOriginOrIsRefused)
{
    const Address& row = GetParam();
    EXPECT_EQ(originOrRefusal(row.typed), row.origin.isNull() ? refusal : row.origin);
}

const auto rowName = [](const auto& info) { return std::string(info.param.name); };

const Address accepted[] = {
    {"Plain", QStringLiteral("https://shop.example"), QStringLiteral("https://shop.example")},
    {"SpacesCapitalsAndSlash", QStringLiteral("  https://Shop.EXAMPLE/ "), QStringLiteral("https://shop.example")},
    {"TabAndLineFeedAround", QStringLiteral("\t\nhttps://a.b\r\n"), QStringLiteral("https://a.b")},
    {"NoBreakSpaceAround", QStringLiteral("\u00a0https://a.b\u3000"), QStringLiteral("https://a.b")},
    {"Port443", QStringLiteral("https://a.b:443"), QStringLiteral("https://a.b")},
    {"Port443AndSlash", QStringLiteral("https://a.b:443/"), QStringLiteral("https://a.b")},
    {"Slash", QStringLiteral("https://a.b/"), QStringLiteral("https://a.b")},
    {"ShortNumbers", QStringLiteral("https://1.2"), QStringLiteral("https://1.2")},
    {"IPv4", QStringLiteral("https://127.0.0.1"), QStringLiteral("https://127.0.0.1")},
    {"HexadecimalNumbers", QStringLiteral("https://0X7f.1"), QStringLiteral("https://0x7f.1")},
    {"LeadingZeros", QStringLiteral("https://010.000.1"), QStringLiteral("https://010.000.1")},
    {"Punycode", QStringLiteral("https://XN--Bcher-kva.example"), QStringLiteral("https://xn--bcher-kva.example")},
    {"InvalidPunycode", QStringLiteral("https://xn--0.example"), QStringLiteral("https://xn--0.example")},
    {"InnerHyphens", QStringLiteral("https://a--b.c-d"), QStringLiteral("https://a--b.c-d")},
    {"LabelOf63", QStringLiteral("https://") + repeated(u'a', 63) + QStringLiteral(".b"),
        QStringLiteral("https://") + repeated(u'a', 63) + QStringLiteral(".b")},
    {"LastLabelOf63", QStringLiteral("https://b.") + repeated(u'a', 63),
        QStringLiteral("https://b.") + repeated(u'a', 63)},
    {"Of280Bytes", addressOf(280), addressOf(280)},
    {"Of280BytesWithSlash", addressOf(280, QStringLiteral("/")), addressOf(280, QStringLiteral("/")).chopped(1)},
    {"Of280BytesAndSpaces", QStringLiteral("  ") + addressOf(280) + QStringLiteral("  "), addressOf(280)},
};
INSTANTIATE_TEST_SUITE_P(Accepted, StoreAddress, ::testing::ValuesIn(accepted), rowName);

const Address refused[] = {
    {"Empty", QString(), {}},
    {"Blank", QStringLiteral(" \t "), {}},
    {"Of281Bytes", addressOf(281), {}},
    {"Of281BytesWithPort", addressOf(281, QStringLiteral(":443")), {}},
    {"LabelOf64", QStringLiteral("https://") + repeated(u'a', 64) + QStringLiteral(".b"), {}},
    {"LastLabelOf64", QStringLiteral("https://b.") + repeated(u'a', 64), {}},
    {"NoScheme", QStringLiteral("shop.example"), {}},
    {"SchemeRelative", QStringLiteral("//shop.example"), {}},
    {"HTTP", QStringLiteral("http://shop.example"), {}},
    {"CapitalScheme", QStringLiteral("HTTPS://shop.example"), {}},
    {"MixedScheme", QStringLiteral("Https://shop.example"), {}},
    {"LongerScheme", QStringLiteral("xhttps://shop.example"), {}},
    {"SchemeAlone", QStringLiteral("https://"), {}},
    {"NoAuthority", QStringLiteral("https:shop.example"), {}},
    {"OneSlash", QStringLiteral("https:/shop.example"), {}},
    {"ThreeSlashes", QStringLiteral("https:///shop.example"), {}},
    {"Backslashes", QStringLiteral("https:\\\\shop.example"), {}},
    {"BackslashPath", QStringLiteral("https://shop.example\\"), {}},
    {"BackslashBeforeAt", QStringLiteral("https://shop.example\\@evil.example"), {}},
    {"NoDot", QStringLiteral("https://localhost"), {}},
    {"DotFirst", QStringLiteral("https://.shop.example"), {}},
    {"DotLast", QStringLiteral("https://shop.example."), {}},
    {"DotLastAndPort", QStringLiteral("https://shop.example.:443"), {}},
    {"TwoDots", QStringLiteral("https://shop..example"), {}},
    {"DotAlone", QStringLiteral("https://."), {}},
    {"HyphenFirst", QStringLiteral("https://-shop.example"), {}},
    {"HyphenLast", QStringLiteral("https://shop-.example"), {}},
    {"HyphenFirstInLastLabel", QStringLiteral("https://shop.-example"), {}},
    {"HyphenLastInLastLabel", QStringLiteral("https://shop.example-"), {}},
    {"HyphenAlone", QStringLiteral("https://shop.-.example"), {}},
    {"Wildcard", QStringLiteral("https://*.shop.example"), {}},
    {"Underscore", QStringLiteral("https://my_shop.example"), {}},
    {"NonASCIILetter", QStringLiteral("https://bücher.example"), {}},
    {"KelvinSign", QStringLiteral("https://\u212Ashop.example"), {}},
    {"FullWidthDot", QStringLiteral("https://shop\uff0eexample.b"), {}},
    {"SoftHyphen", QStringLiteral("https://sh\u00adop.example"), {}},
    {"ZeroWidthSpaceAfter", QStringLiteral("https://shop.example\u200b"), {}},
    {"ByteOrderMarkBefore", QStringLiteral("\ufeffhttps://shop.example"), {}},
    {"LoneSurrogate", QStringLiteral("https://shop.example") + QChar(0xd800), {}},
    {"Null", QStringLiteral("https://shop.example") + QChar(0), {}},
    {"PercentEncodedDot", QStringLiteral("https://shop%2eexample.b"), {}},
    {"PercentEncodedLetter", QStringLiteral("https://%73hop.example"), {}},
    {"SpaceInside", QStringLiteral("https://shop .example"), {}},
    {"SpaceBeforeHost", QStringLiteral("https:// shop.example"), {}},
    {"TabInside", QStringLiteral("https://sh\top.example"), {}},
    {"LineFeedInScheme", QStringLiteral("ht\ntps://shop.example"), {}},
    {"LineFeedInside", QStringLiteral("https://shop.example\nx"), {}},
    {"User", QStringLiteral("https://user@shop.example"), {}},
    {"EmptyUser", QStringLiteral("https://@shop.example"), {}},
    {"UserAndPassword", QStringLiteral("https://user:secret@shop.example"), {}},
    {"EmptyUserAndPassword", QStringLiteral("https://:@shop.example"), {}},
    {"Query", QStringLiteral("https://shop.example?a=b"), {}},
    {"EmptyQuery", QStringLiteral("https://shop.example?"), {}},
    {"EmptyQueryAfterSlash", QStringLiteral("https://shop.example/?"), {}},
    {"SlashAfterQuery", QStringLiteral("https://shop.example?/"), {}},
    {"PortAfterQuery", QStringLiteral("https://shop.example?:443"), {}},
    {"Fragment", QStringLiteral("https://shop.example#top"), {}},
    {"EmptyFragment", QStringLiteral("https://shop.example#"), {}},
    {"EmptyFragmentAfterSlash", QStringLiteral("https://shop.example/#"), {}},
    {"PortAfterFragment", QStringLiteral("https://shop.example#:443"), {}},
    {"PagePath", QStringLiteral("https://shop.example/cart"), {}},
    {"PagePathWithSlash", QStringLiteral("https://shop.example/cart/"), {}},
    {"TwoSlashesAfter", QStringLiteral("https://shop.example//"), {}},
    {"DotPath", QStringLiteral("https://shop.example/."), {}},
    {"PercentEncodedSlash", QStringLiteral("https://shop.example%2f"), {}},
    {"PortAfterSlash", QStringLiteral("https://shop.example/:443"), {}},
    {"OtherPort", QStringLiteral("https://shop.example:8443"), {}},
    {"Port80", QStringLiteral("https://shop.example:80"), {}},
    {"EmptyPort", QStringLiteral("https://shop.example:"), {}},
    {"EmptyPortAndSlash", QStringLiteral("https://shop.example:/"), {}},
    {"PortWithLeadingZero", QStringLiteral("https://shop.example:0443"), {}},
    {"PortWithSign", QStringLiteral("https://shop.example:+443"), {}},
    {"NegativePort", QStringLiteral("https://shop.example:-443"), {}},
    {"PortOfArabicDigits", QStringLiteral("https://shop.example:\u0664\u0664\u0663"), {}},
    {"PortBeyond32Bits", QStringLiteral("https://shop.example:4294967739"), {}},
    {"PortWithSpace", QStringLiteral("https://shop.example: 443"), {}},
    {"TwoPorts", QStringLiteral("https://shop.example:443:443"), {}},
    {"PortWithoutHost", QStringLiteral("https://:443"), {}},
    {"IPv6", QStringLiteral("https://[::1]"), {}},
    {"IPv6WithPort", QStringLiteral("https://[::ffff:1.2.3.4]:443"), {}},
    {"BracketedName", QStringLiteral("https://[shop.example]"), {}},
    {"TwoAddresses", QStringLiteral("https://a.b https://c.d"), {}},
    {"TwoSchemes", QStringLiteral("https://https://a.b"), {}},
    {"OpaqueOrigin", QStringLiteral("null"), {}},
};
INSTANTIATE_TEST_SUITE_P(Refused, StoreAddress, ::testing::ValuesIn(refused), rowName);

TEST(StoreAddress, AnOriginIsItsOwnOrigin)
{
    for (const Address& row : accepted)
        EXPECT_EQ(originOrRefusal(row.origin), row.origin);
}

} // namespace
