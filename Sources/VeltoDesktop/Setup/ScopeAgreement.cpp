/*
 * Keeps a set of agreed scopes consistent with `widens()`: a scope whose `widens()` list is not
 * empty may stay only while one of the scopes it lists is agreed. `setting` and `heldEverywhere`
 * both pass their result through `settled`, which drops the scopes that break this rule.
 * `isEnabled` applies the same test to a single switch. `firstAdded` compares two sets in
 * `agreedDeviceScopes` order.
 */
#include "VeltoDesktop/Setup/ScopeAgreement.hpp"

namespace velto {

namespace {

// True when `agreed` holds none of the scopes that `scope` widens. For a scope that widens nothing
// it is also true, so callers check `widens(scope).empty()` before using it.
bool widensNoneOf(const std::set<DeviceScope>& agreed, DeviceScope scope) {
    for (auto widened : widens(scope)) {
        if (agreed.count(widened))
            return false;
    }
    return true;
}

} // namespace

std::set<DeviceScope> ScopeAgreement::setting(std::set<DeviceScope> agreed, DeviceScope scope, bool isOn) {
    if (isOn)
        agreed.insert(scope);
    else
        agreed.erase(scope);
    return settled(std::move(agreed));
}

std::set<DeviceScope> ScopeAgreement::settled(std::set<DeviceScope> agreed) {
    // Stranded scopes are collected first and erased afterwards, so each candidate is tested
    // against the set as it came in, not against the set as it shrinks.
    std::vector<DeviceScope> stranded;
    for (auto candidate : agreedDeviceScopes) {
        if (!widens(candidate).empty() && widensNoneOf(agreed, candidate))
            stranded.push_back(candidate);
    }
    for (auto candidate : stranded)
        agreed.erase(candidate);
    return agreed;
}

std::set<DeviceScope>
ScopeAgreement::heldEverywhere(const std::vector<std::optional<DeviceScopes>>& organizations) {
    std::set<DeviceScope> held;
    // The first organization whose scopes are known seeds `held`, and each later one narrows it.
    // For example, {a, b} and then {b} leave {b}. Organizations with unknown scopes are skipped,
    // so when none is known `held` stays empty.
    bool isFirst = true;
    for (const auto& scopes : organizations) {
        if (!scopes)
            continue;
        std::set<DeviceScope> heldHere;
        for (auto scope : agreedDeviceScopes) {
            if (scopes->holds(scope) && (isFirst || held.count(scope)))
                heldHere.insert(scope);
        }
        held = std::move(heldHere);
        isFirst = false;
    }
    return settled(std::move(held));
}

bool ScopeAgreement::isEnabled(const std::set<DeviceScope>& agreed, DeviceScope scope) {
    // A scope that widens nothing is always enabled. For example, if `a` widens `b` and `c`, `a`
    // is enabled only while `b` or `c` is in `agreed`.
    return widens(scope).empty() || !widensNoneOf(agreed, scope);
}

std::optional<DeviceScope> ScopeAgreement::firstAdded(const std::set<DeviceScope>& before,
                                                      const std::set<DeviceScope>& after) {
    // Scopes are checked in `agreedDeviceScopes` order, so when several were added the earliest in
    // that order is returned, not the earliest inserted.
    for (auto scope : agreedDeviceScopes) {
        if (after.count(scope) && !before.count(scope))
            return scope;
    }
    return std::nullopt;
}

} // namespace velto
