// Walks a VS_VERSIONINFO block: nodes of length, value length, type, key and value, children after.
#include "tests/res/win32/version_resource.h"

#include <cstring>
#include <optional>

namespace qntest {
namespace {

// Turns the raw bytes of a version resource into a ReadVersion, or into null when the structure
// does not hold together. readNode decodes one node and bounds its value and children by the
// node's own length, and eachChild repeats that over a run of siblings. ParseVersionResource
// checks the root, copies the fixed part and then descends through nested eachChild calls, where a
// false from any level ends the whole walk. Spans refer to the caller's bytes, while the result
// owns copies of its strings.
struct Node {
    std::string key;
    std::span<const unsigned char> value;
    std::span<const unsigned char> children;
    WORD valueLength = 0;
    WORD type = 0;
};

// Rounds up to the next multiple of four, where values and children begin. The root's key takes 15
// characters and a nul, so it ends at 6 + 32 = 38 and its value starts at 40.
std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t(3); }

// Copies the two bytes, so that at need not be aligned. It does no bounds check; the caller must
// know that at + 2 lies within the span.
WORD word(std::span<const unsigned char> bytes, std::size_t at)
{
    WORD w = 0;
    std::memcpy(&w, bytes.data() + at, sizeof w);
    return w;
}

// The keys are plain ASCII, one UTF-16 unit a character.
std::optional<Node> readNode(std::span<const unsigned char> bytes, std::size_t& used)
{
    // The three header WORDs must be present before any of them is read.
    if (bytes.size() < 6)
        return std::nullopt;
    const WORD length = word(bytes, 0);
    // A length below the header size could stall the walk over siblings, and one beyond the span
    // would reach outside the parent.
    if (length < 6 || length > bytes.size())
        return std::nullopt;
    Node node;
    node.valueLength = word(bytes, 2);
    node.type = word(bytes, 4);
    std::size_t at = 6;
    for (;;) {
        // The key's nul has to come before the node's end; without this test an unterminated key
        // would run on into the bytes behind the node.
        if (at + 2 > length)
            return std::nullopt;
        const WORD c = word(bytes, at);
        at += 2;
        if (c == 0)
            break;
        node.key += static_cast<char>(c);
    }
    // Offsets count from the node's start. That agrees with alignment in the whole block, because
    // children and siblings are themselves cut at multiples of four.
    at = aligned(at);
    // Text values count UTF-16 units, binary ones bytes.
    const std::size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
    if (at + valueBytes > length)
        return std::nullopt;
    node.value = bytes.subspan(at, valueBytes);
    at = aligned(at + valueBytes);
    // What follows the value is children. A string whose value ends at 46 in a node of length 46
    // aligns to 48, past the end, and so gets an empty span and not a negative size.
    node.children = at < length ? bytes.subspan(at, length - at) : std::span<const unsigned char>{};
    // The step to the next sibling includes padding that the node's length does not count, so for
    // the last sibling it may exceed the parent's span.
    used = aligned(length);
    return node;
}

// Calls visit for the siblings in block order and stops at the first malformed node or the first
// false. An empty span succeeds without a call.
template <typename Visit>
bool eachChild(std::span<const unsigned char> children, Visit visit)
{
    while (!children.empty()) {
        std::size_t used = 0;
        std::optional<Node> child = readNode(children, used);
        if (!child || !visit(*child))
            return false;
        // Missing padding after the last sibling ends the loop normally and is not an error.
        children = used < children.size() ? children.subspan(used) : std::span<const unsigned char>{};
    }
    return true;
}

// Stops at the first nul, since the stored value may include its terminator, and ignores an odd
// last byte. Characters are narrowed to one byte, which keeps ASCII intact.
std::string text(std::span<const unsigned char> value)
{
    std::string s;
    for (std::size_t at = 0; at + 1 < value.size(); at += 2) {
        const WORD c = word(value, at);
        if (c == 0)
            break;
        s += static_cast<char>(c);
    }
    return s;
}

}  // namespace

std::unique_ptr<ReadVersion> ParseVersionResource(std::span<const unsigned char> bytes)
{
    std::size_t used = 0;
    const std::optional<Node> root = readNode(bytes, used);
    // The fixed part must have exactly the structure's size, which also makes the copy below stay
    // within the value.
    if (!root || root->key != "VS_VERSION_INFO" || root->value.size() != sizeof(VS_FIXEDFILEINFO))
        return nullptr;
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, root->value.data(), sizeof fixed);
    if (fixed.dwSignature != 0xFEEF04BD)
        return nullptr;

    // Created in its final place on the heap before it is filled, because info will hold pointers
    // into the strings beside it.
    auto result = std::make_unique<ReadVersion>();
    ReadVersion& read = *result;
    VersionInfo& v = read.info;
    // Each DWORD packs two version parts, the higher one in its high word: 0x00010002 gives 1 and
    // 2.
    v.fileVersion[0] = HIWORD(fixed.dwFileVersionMS);
    v.fileVersion[1] = LOWORD(fixed.dwFileVersionMS);
    v.fileVersion[2] = HIWORD(fixed.dwFileVersionLS);
    v.fileVersion[3] = LOWORD(fixed.dwFileVersionLS);
    v.productVersion[0] = HIWORD(fixed.dwProductVersionMS);
    v.productVersion[1] = LOWORD(fixed.dwProductVersionMS);
    v.productVersion[2] = HIWORD(fixed.dwProductVersionLS);
    v.productVersion[3] = LOWORD(fixed.dwProductVersionLS);
    v.fileFlagsMask = fixed.dwFileFlagsMask;
    v.fileFlags = fixed.dwFileFlags;
    v.fileOS = fixed.dwFileOS;
    v.fileType = fixed.dwFileType;
    v.fileSubtype = fixed.dwFileSubtype;
    v.fileDateMS = fixed.dwFileDateMS;
    v.fileDateLS = fixed.dwFileDateLS;

    const bool walked = eachChild(root->children, [&](const Node& part) {
        if (part.key == "StringFileInfo") {
            return eachChild(part.children, [&](const Node& table) {
                ++read.stringTables;
                read.stringTableKey = table.key;
                return eachChild(table.children, [&](const Node& entry) {
                    // Keys and values grow together, so an index names the same entry in both.
                    read.keys.push_back(entry.key);
                    read.values.push_back(text(entry.value));
                    return true;
                });
            });
        }
        if (part.key == "VarFileInfo") {
            return eachChild(part.children, [&](const Node& var) {
                if (var.key != "Translation" || var.value.size() % 4 != 0)
                    return false;
                // A translation is a language WORD and a code page WORD, four bytes together. The
                // pairs are counted in full, but only the first pair of a value is stored.
                read.translations += static_cast<int>(var.value.size() / 4);
                if (var.value.size() >= 4) {
                    v.translationLanguage = word(var.value, 0);
                    v.translationCodePage = word(var.value, 2);
                }
                return true;
            });
        }
        return false;
    });
    if (!walked)
        return nullptr;

    // Pointers are taken only after the walk. While the vectors still grow, a reallocation can
    // move the strings and leave earlier c_str() pointers dangling.
    for (std::size_t i = 0; i < read.keys.size(); ++i)
        read.strings.push_back({read.keys[i].c_str(), read.values[i].c_str()});
    v.stringTableKey = read.stringTableKey.c_str();
    v.strings = read.strings;
    return result;
}

}  // namespace qntest
