#include "VeltoDesktop/System/Hostname1Naming.hpp"
#include "VeltoDevice/Support/UTF8.hpp"

#include <optional>
#include <string>

#include "Targets/PropertyViolation.hpp"
#include "Targets/Targets.hpp"

namespace velto::fuzz {

namespace {

/// At most this many characters: a name a person gave, not a page of text.
constexpr std::size_t longestName = 256;

bool isControlOrLineBreak(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

/// What a name sent as the device's name at enrollment must be.
void checkName(const std::optional<std::string>& name) {
    if (!name)
        return;
    require(!name->empty(), "a name is not empty");
    require(utf8::isValid(*name), "a name is UTF-8");
    std::size_t characters = 0;
    char32_t first = 0;
    char32_t last = 0;
    for (std::string_view rest = *name; !rest.empty(); ++characters) {
        auto length = utf8::leadingLength(rest);
        auto c = *utf8::decodeOne(rest.substr(0, length));
        require(!isControlOrLineBreak(c), "a name holds no control character or line break");
        first = characters == 0 ? c : first;
        last = c;
        rest.remove_prefix(length);
    }
    require(characters <= longestName, "a name is at most 256 characters");
    require(!isBlank(first) && !isBlank(last), "a name neither begins nor ends with a blank");
}

} // namespace

void runHostName(std::string_view input) {
    // hostnamed's property, which D-Bus carries as UTF-8, and the kernel's host name, which may be any bytes.
    checkName(Hostname1Naming::prettyNameFrom(
        QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()))));
    auto kernelName = input.substr(0, input.find('\0'));
    auto host = Hostname1Naming::hostNameFrom(kernelName);
    checkName(host);
    require(!host || kernelName.find(*host) != std::string_view::npos,
            "a host name is taken from the kernel's");
}

} // namespace velto::fuzz
