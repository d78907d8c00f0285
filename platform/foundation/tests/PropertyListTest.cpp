/*
 * Tests PropertyList: an XML round trip keeps every value kind and the dictionary's key order, a
 * hand-written list with entities and its DOCTYPE reads back, text that is not a supported
 * property list fails with a Cocoa error, and set and remove edit a dictionary in place.
 */
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Dictionary = PropertyList::Dictionary;
using Array = PropertyList::Array;

PropertyList sample()
{
    // One entry of each kind, including nested and empty dictionaries, escaped characters and
    // binary data.
    return Dictionary{
        {"Label", "com.example.job"},
        {"KeepAlive", false},
        {"MachServices", Dictionary{{"com.example.job", true}}},
        {"Arguments", Array{"one", "two & <three>", "ünïcode"}},
        {"Count", 6},
        {"Negative", -42},
        {"Large", std::int64_t{1} << 40},
        {"Ratio", 0.25},
        {"Blob", PropertyList::Data{0, 1, 2, 0xff}},
        {"Empty", Dictionary{}},
    };
}

TEST(PropertyListTest, XmlRoundTripKeepsEveryKindAndTheKeyOrder)
{
    const auto xml = sample().toXml();
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos) << xml;
    const auto read = PropertyList::fromXml(xml);
    EXPECT_EQ(read, sample());
    std::vector<std::string> keys;
    for (const auto& [key, value] : *read.dictionary())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Label", "KeepAlive", "MachServices", "Arguments", "Count", "Negative",
                                              "Large", "Ratio", "Blob", "Empty"}));
}

TEST(PropertyListTest, ReadsAHandWrittenList)
{
    const auto list = PropertyList::fromXml(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.tool</string>
	<key>Version</key>
	<integer>7</integer>
	<key>Enabled</key>
	<true/>
	<key>Platforms</key>
	<array><string>A</string></array>
	<key>Escaped</key>
	<string>a &amp; b</string>
</dict>
</plist>
)");
    ASSERT_NE(list.find("CFBundleIdentifier"), nullptr);
    EXPECT_EQ(*list.find("CFBundleIdentifier")->string(), "com.example.tool");
    EXPECT_EQ(list.find("Version")->integer(), 7);
    // An integer value has no string form here; string() answers null.
    EXPECT_EQ(list.find("Version")->string(), nullptr);
    EXPECT_EQ(list.find("Enabled")->boolean(), true);
    EXPECT_EQ(*list.find("Platforms")->array(), Array{"A"});
    EXPECT_EQ(*list.find("Escaped")->string(), "a & b");
    EXPECT_EQ(list.find("Missing"), nullptr);
}

TEST(PropertyListTest, RefusesWhatIsNotAPropertyListItCarries)
{
    // Empty text, plain words, a truncated list and an unsupported <date> element all fail.
    for (const char* bad : {"", "not xml at all", "<plist version=\"1.0\"><dict><key>a</key>",
                            "<plist version=\"1.0\"><date>2020-01-01T00:00:00Z</date></plist>"}) {
        try {
            PropertyList::fromXml(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
            // Every refusal carries the same domain and code 3840.
            EXPECT_EQ(error.code(), 3840);
        }
    }
}

TEST(PropertyListTest, DictionaryEditsKeepThePositionOfExistingKeys)
{
    PropertyList list = Dictionary{{"a", 1}, {"b", 2}};
    // Replacing "a" keeps it first, and the new key "c" is appended.
    list.set("a", "replaced");
    list.set("c", 3);
    EXPECT_EQ(list, (PropertyList{Dictionary{{"a", "replaced"}, {"b", 2}, {"c", 3}}}));
    EXPECT_TRUE(list.remove("b"));
    // remove answers whether something was removed, so a second removal is false.
    EXPECT_FALSE(list.remove("b"));
    EXPECT_EQ(list, (PropertyList{Dictionary{{"a", "replaced"}, {"c", 3}}}));

    PropertyList text = "not a dictionary";
    EXPECT_EQ(text.find("a"), nullptr);
    // On a value that is not a dictionary, find answers null while set throws.
    EXPECT_THROW(text.set("a", 1), std::logic_error);
}

} // namespace
} // namespace platform
