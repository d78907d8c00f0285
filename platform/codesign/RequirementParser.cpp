/*
 * A recursive-descent parser that turns a requirement's tokens into a RequirementNode tree.
 * Precedence runs loosest to tightest: disjunction ("or"), conjunction ("and"), unary ("!"), then
 * primary, which handles parentheses and the clause forms anchor apple generic, identifier,
 * certificate and entitlement. position_ indexes the token vector and depth_ counts nesting. Every
 * error goes through fail, which throws requirementSyntax with the offset of the current token.
 */
#include "platform/codesign/RequirementParser.h"

#include "platform/codesign/CodeSigningError.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::codesign {

namespace {

using Kind = RequirementToken::Kind;
// Every parenthesis and every "!" passes through unary, so this limit bounds recursion depth for
// hostile text as well as deep nesting.
constexpr int maximumDepth = 64;
// The token count is checked before any parsing, which bounds the work done for long input.
constexpr std::size_t maximumTokens = 1024;

std::shared_ptr<const RequirementNode> make(RequirementNode node)
{
    return std::make_shared<const RequirementNode>(std::move(node));
}

// Accepts digits separated by single dots, such as "1.2.840". It rejects "", ".1", "1." and
// "1..2".
bool isOid(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

bool isSubjectField(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> fields = {"CN", "O", "OU", "C", "L", "ST", "emailAddress"};
    return std::find(fields.begin(), fields.end(), name) != fields.end();
}

} // namespace

std::shared_ptr<const RequirementNode> RequirementParser::parse(std::string_view text)
{
    auto tokens = tokenizeRequirement(text);
    if (tokens.size() > maximumTokens)
        throw CodeSigningError(CodeSigningFailure::requirementSyntax, "requirement is too long");
    RequirementParser parser(std::move(tokens));
    auto root = parser.disjunction();
    // A complete disjunction can still leave tokens behind, as in "identifier a )". Any leftover
    // token is reported rather than ignored.
    if (parser.peek().kind != Kind::end)
        parser.fail("unexpected '" + parser.peek().text + "'");
    return root;
}

// The offset reported is that of the token being looked at when parsing failed.
void RequirementParser::fail(const std::string& what) const
{
    throw CodeSigningError(CodeSigningFailure::requirementSyntax,
                           "requirement syntax error at offset " + std::to_string(peek().offset) + ": " + what);
}

bool RequirementParser::acceptWord(std::string_view word)
{
    if (peek().kind != Kind::word || peek().text != word)
        return false;
    ++position_;
    return true;
}

void RequirementParser::expect(Kind kind, const char* what)
{
    if (peek().kind != kind)
        fail(std::string("expected ") + what);
    ++position_;
}

// Each loop folds to the left, so "a or b or c" becomes or(or(a, b), c). Because the operands come
// from conjunction, "a or b and c" becomes or(a, and(b, c)).
RequirementParser::Node RequirementParser::disjunction()
{
    Node left = conjunction();
    while (acceptWord("or"))
        left = make({RequirementNode::Kind::disjunction, left, conjunction()});
    return left;
}

RequirementParser::Node RequirementParser::conjunction()
{
    Node left = unary();
    while (acceptWord("and"))
        left = make({RequirementNode::Kind::conjunction, left, unary()});
    return left;
}

// depth_ is incremented before recursing and decremented after, so it holds the current nesting
// level and not a running total.
RequirementParser::Node RequirementParser::unary()
{
    if (++depth_ > maximumDepth)
        fail("nested too deeply");
    Node node;
    if (peek().kind == Kind::bang) {
        ++position_;
        node = make({RequirementNode::Kind::negation, unary()});
    } else {
        node = primary();
    }
    --depth_;
    return node;
}

RequirementParser::Node RequirementParser::primary()
{
    if (peek().kind == Kind::open) {
        ++position_;
        Node inner = disjunction();
        expect(Kind::close, "')'");
        return inner;
    }
    // Only the full three-word form is accepted; "anchor" followed by anything else is a syntax
    // error.
    if (acceptWord("anchor")) {
        if (!acceptWord("apple") || !acceptWord("generic"))
            fail("only 'anchor apple generic' is supported");
        return make({RequirementNode::Kind::anchorAppleGeneric});
    }
    // The "=" is optional, so "identifier x" and "identifier = x" parse to the same node.
    if (acceptWord("identifier")) {
        if (peek().kind == Kind::equals)
            ++position_;
        RequirementNode node{RequirementNode::Kind::identifier};
        node.name = value("an identifier");
        return make(std::move(node));
    }
    if (acceptWord("certificate"))
        return certificate();
    if (acceptWord("entitlement"))
        return entitlement();
    fail(peek().kind == Kind::end ? "unexpected end" : "unexpected '" + peek().text + "'");
}

CertificateSlot RequirementParser::slot()
{
    if (acceptWord("leaf"))
        return {CertificateSlot::Kind::leaf};
    if (acceptWord("root"))
        return {CertificateSlot::Kind::root};
    const RequirementToken& token = peek();
    // Allowing at most three digits keeps stoul far from overflow; "12" becomes index 12, and
    // whether that certificate exists is checked only at evaluation.
    if (token.kind == Kind::word && token.text.size() <= 3
        && std::all_of(token.text.begin(), token.text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        ++position_;
        return {CertificateSlot::Kind::index, std::stoul(token.text)};
    }
    fail("expected leaf, root or a certificate index");
}

RequirementParser::Node RequirementParser::certificate()
{
    RequirementNode node{RequirementNode::Kind::certificateField};
    node.slot = slot();
    expect(Kind::openBracket, "'['");
    if (peek().kind != Kind::word)
        fail("expected field.<oid> or subject.<name>");
    std::string key = next().text;
    expect(Kind::closeBracket, "']'");
    // substr(6) and substr(8) drop the "field." and "subject." prefixes, so "subject.CN" stores
    // "CN". A trailing "exists" is optional and changes nothing.
    if (key.starts_with("field.") && isOid(std::string_view(key).substr(6))) {
        node.name = key.substr(6);
        acceptWord("exists");
        return make(std::move(node));
    }
    if (key.starts_with("subject.") && isSubjectField(std::string_view(key).substr(8))) {
        node.kind = RequirementNode::Kind::certificateSubject;
        node.name = key.substr(8);
        if (peek().kind == Kind::equals) {
            ++position_;
            node.value = value("a value");
        } else {
            acceptWord("exists");
        }
        return make(std::move(node));
    }
    fail("unsupported certificate field '" + key + "'");
}

RequirementParser::Node RequirementParser::entitlement()
{
    RequirementNode node{RequirementNode::Kind::entitlementExists};
    expect(Kind::openBracket, "'['");
    // The key must be a quoted string token, so a bare word inside the brackets is rejected.
    if (peek().kind != Kind::string)
        fail("expected a quoted entitlement key");
    node.name = next().text;
    expect(Kind::closeBracket, "']'");
    acceptWord("exists");
    return make(std::move(node));
}

// Takes a quoted string or a bare word. A bare "and", "or" or "exists" is refused, so "identifier
// and" fails instead of treating the operator as the identifier. The same words in quotes are
// accepted.
std::string RequirementParser::value(const char* what)
{
    const RequirementToken& token = peek();
    bool reserved = token.text == "and" || token.text == "or" || token.text == "exists";
    if (token.kind == Kind::string || (token.kind == Kind::word && !reserved))
        return next().text;
    fail(std::string("expected ") + what);
}

} // namespace platform::codesign
