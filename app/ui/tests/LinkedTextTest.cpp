/*
 * Tests linkedText, which turns a sentence and a list of link texts with optional addresses into
 * rich text with anchors. The cases fix its rules: only the first exact, case-sensitive occurrence
 * of each text is linked. Links with no text, no address or no match leave the sentence alone.
 * Markup in the sentence or address is escaped. Where links overlap, the later one wins.
 */
#include "app/ui/LinkedText.h"

#include <gtest/gtest.h>

namespace app {
namespace {

const QUrl terms("https://www.example.com/legal-center/terms-of-service/personal");
const QUrl privacy("https://www.example.com/legal-center/privacy-notice");

TEST(LinkedTextTest, AttachesEachLinkToTheFirstOccurrenceOfItsTextOnly)
{
    struct Case {
        const char* name;
        QString sentence;
        std::vector<TextLink> links;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"both links", "By installing you agree to the Terms and the Privacy Notice.",
         {{"Terms", terms}, {"Privacy Notice", privacy}},
         "By installing you agree to the <a href=\"" + terms.toString() + "\">Terms</a> and the <a href=\"" +
             privacy.toString() + "\">Privacy Notice</a>."},
        {"text twice", "Terms and Terms", {{"Terms", terms}},
         "<a href=\"" + terms.toString() + "\">Terms</a> and Terms"},
        {"one text missing", "Read the Terms.", {{"Conditions", terms}, {"Terms", privacy}},
         "Read the <a href=\"" + privacy.toString() + "\">Terms</a>."},
        {"no address", "Read the Terms.", {{"Terms", std::nullopt}}, "Read the Terms."},
        {"empty link text", "Read the Terms.", {{"", terms}}, "Read the Terms."},
        {"whole sentence", "Terms", {{"Terms", terms}}, "<a href=\"" + terms.toString() + "\">Terms</a>"},
        {"case differs", "Read the terms.", {{"Terms", terms}}, "Read the terms."},
        {"empty sentence", "", {{"Terms", terms}}, ""},
    };
    // Each case's name is printed with its failure, so the broken rule is easy to find.
    for (const auto& test : cases)
        EXPECT_EQ(linkedText(test.sentence, test.links), test.expected) << test.name;
}

TEST(LinkedTextTest, MarkupInTheSentenceOrTheAddressStaysText)
{
    const QUrl address("https://example.com/a?b=1&c=\"2\"");
    // Angle brackets and ampersands become entities, and the quotes inside the address come out
    // percent-encoded.
    EXPECT_EQ(linkedText("<b>Terms</b> & more", {{"Terms", address}}),
              "&lt;b&gt;<a href=\"https://example.com/a?b=1&amp;c=%222%22\">Terms</a>&lt;/b&gt; &amp; more");
}

TEST(LinkedTextTest, ALaterLinkReplacesAnEarlierOneWhereTheyOverlap)
{
    // Service lies inside the first link's text, so the first anchor is cut short where Service
    // begins and Service gets its own anchor.
    EXPECT_EQ(linkedText("Terms of Service", {{"Terms of Service", terms}, {"Service", privacy}}),
              "<a href=\"" + terms.toString() + "\">Terms of </a><a href=\"" + privacy.toString() + "\">Service</a>");
}

} // namespace
} // namespace app
