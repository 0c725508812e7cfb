/*
 * Keeps three device settings (lending subscriptions, monitored agents, finished setup) in fields
 * mirrored from the standard preferences domain. The constructor first copies into the standard
 * domain any value under `earlierKeys` that only the earlier domain holds, and only then reads the
 * fields. Each setter goes through `keep`: the new value is written to the domain on every call,
 * and the matching changed signal is emitted only when it differs from the field.
 */
#include "VeltoDesktop/Model/DevicePreferences.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace velto {

namespace {

constexpr std::string_view lendsKey = "lendsSubscriptions";
constexpr std::string_view monitoredKey = "monitoredAgents";
constexpr std::string_view finishedKey = "hasFinishedSetup";

// A missing value or one that is not an array yields an empty set; entries that are not strings or
// name no known kind are skipped, and repeated names collapse into one member of the set.
std::set<HarnessKind> readAgents(const PreferencesDomain& domain) {
    std::set<HarnessKind> kinds;
    auto stored = domain.value(monitoredKey);
    if (!stored || !stored->is_array())
        return kinds;
    for (const auto& entry : *stored) {
        if (!entry.is_string())
            continue;
        if (auto kind = harnessKindFromRawValue(entry.get_ref<const std::string&>()))
            kinds.insert(*kind);
    }
    return kinds;
}

/// Takes the value and writes `stored` under the key at every assignment; notifies only a change.
template <typename Value>
void keep(DevicePreferences& preferences, Value& field, Value value, PreferencesDomain& domain,
          std::string_view key, Json stored, void (DevicePreferences::*changed)()) {
    // Compared before the move, because `value` is moved from on the next line.
    const bool isChange = value != field;
    field = std::move(value);
    // The domain is written even when nothing changed; only the signal depends on `isChange`.
    domain.set(key, std::move(stored));
    if (isChange)
        Q_EMIT(preferences.*changed)();
}

} // namespace

DevicePreferences::DevicePreferences(std::shared_ptr<PreferencesDomain> standard,
                                     std::shared_ptr<PreferencesDomain> earlier)
    : standard_(std::move(standard)), earlier_(std::move(earlier)) {
    // Must run before the reads below, so that values carried over from the earlier domain show up
    // in the fields.
    moveEarlierChoices(*standard_, *earlier_);
    monitoredAgents_ = readAgents(*standard_);
    // An absent key reads as false, for this and for `hasFinishedSetup`.
    lendsSubscriptions_ = standard_->boolean(lendsKey).value_or(false);
    hasFinishedSetup_ = standard_->boolean(finishedKey).value_or(false);
}

void DevicePreferences::moveEarlierChoices(PreferencesDomain& standard, const PreferencesDomain& earlier) {
    for (auto key : earlierKeys) {
        // A value already in the standard domain wins; the earlier domain is only read, so its
        // copy stays where it is.
        if (standard.value(key))
            continue;
        if (auto value = earlier.value(key))
            standard.set(key, std::move(*value));
    }
}

void DevicePreferences::setLendsSubscriptions(bool value) {
    keep(*this, lendsSubscriptions_, value, *standard_, lendsKey, value,
         &DevicePreferences::lendsSubscriptionsChanged);
}

void DevicePreferences::setMonitoredAgents(std::set<HarnessKind> value) {
    std::vector<std::string> names;
    for (auto kind : value)
        names.emplace_back(rawValue(kind));
    // Sorted by name so that the stored array's order depends on the names alone, not on how the
    // set orders `HarnessKind`.
    std::sort(names.begin(), names.end());
    keep(*this, monitoredAgents_, std::move(value), *standard_, monitoredKey, names,
         &DevicePreferences::monitoredAgentsChanged);
}

void DevicePreferences::setHasFinishedSetup(bool value) {
    keep(*this, hasFinishedSetup_, value, *standard_, finishedKey, value,
         &DevicePreferences::hasFinishedSetupChanged);
}

} // namespace velto
