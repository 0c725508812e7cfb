/*
 * Screens and gathers the activation tokens of this start: isToken checks one value,
 * fromEnvironment keeps only values that pass from a variable map, and takeFromThisProcess copies
 * both variables out of the real environment and unsets them before screening that copy.
 */
#include "VeltoDesktop/System/ActivationToken.hpp"

#include <cstdlib>

namespace velto {

bool ActivationToken::isToken(std::string_view value) {
    if (value.empty() || value.size() > maximumLength)
        return false;
    for (char c : value) {
        // Rejects control characters, space, DEL and every byte above 127: with a signed char
        // those bytes are negative and fall under the first test.
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

ActivationToken ActivationToken::fromEnvironment(const Environment& environment) {
    ActivationToken token;
    const auto read = [&environment](const char* name) {
        auto found = environment.find(name);
        return found != environment.end() && isToken(found->second) ? found->second : std::string();
    };
    token.xdgActivationToken = read(xdgActivationVariable);
    token.startupId = read(startupIdVariable);
    return token;
}

ActivationToken ActivationToken::takeFromThisProcess() {
    Environment found;
    for (const char* name : {xdgActivationVariable, startupIdVariable}) {
        if (const char* value = std::getenv(name))
            found.emplace(name, value);
        ::unsetenv(name);
    }
    return fromEnvironment(found);
}

} // namespace velto
