/*
 * Splits a device's wiring rules into independent groups of places and enumerates every
 * configuration of each group. A union-find over register numbers joins the registers read by
 * rules of the same place, and joins each conditional row's register with its governing label's
 * register. Places are then grouped by the root of their smallest register. For each group,
 * Enumerate walks the choice rows on its registers depth-first over a copy of the rows and records
 * the pictures ChooseWiringPictures gives for each complete combination. DistinctVariants and
 * WiringTiles reduce these to distinct looks and lay them out as contact-sheet tiles.
 */
#include "params/wiring_configurations.h"

#include "params/comma_list.h"
#include "params/decimal_text.h"
#include "params/text_util.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

// Registers that decide the same places, or that a condition ties together, share a root.
class TRegisterJoin {
public:
    // Path-compressing find: an unseen register becomes its own root, and every register on the
    // path is re-pointed straight at the root.
    int Find(int r) {
        auto it = Parent_.try_emplace(r, r).first;
        if (it->second == r)
            return r;
        const int root = Find(it->second);
        Parent_[r] = root;
        return root;
    }
    void Join(int a, int b) { Parent_[Find(a)] = Find(b); }

private:
    std::map<int, int> Parent_;
};

std::optional<int64_t> IntegerOf(const std::string& text) {
    return ParseIntegerText(TrimText(text));
}

// The label row a row is read under: the last one at or before it, as the view reads them.
std::optional<size_t> GoverningLabel(const std::vector<TParameterRow>& rows, size_t i) {
    // Counts from i down to 0 inclusive; testing k-- > 0 stops after index 0 without wrapping the
    // unsigned index.
    for (size_t k = i + 1; k-- > 0;)
        if (!rows[k].label.empty())
            return k;
    return std::nullopt;
}

bool Applies(const std::vector<TParameterRow>& rows, size_t i) {
    const TParameterRow& row = rows[i];
    // Example: cond "Mode" under a label "Mode" holding "2", with vallist "1,2", applies; a label
    // value that is no integer never matches.
    if (row.cond.empty())
        return true;
    const std::optional<size_t> label = GoverningLabel(rows, i);
    if (!label || rows[*label].label != row.cond)
        return false;
    const std::optional<int64_t> value = IntegerOf(rows[*label].value);
    const std::vector<std::string> items = SplitCommaList(row.vallist);
    return value && std::find(items.begin(), items.end(), std::to_string(*value)) != items.end();
}

const TOptionList* ChoiceList(const TOptionListTable& options, const TParameterRow& row) {
    const TOptionList* list = options.Find(TrimText(row.type));
    // Only single-choice lists with at least one option count, so bit-set rows and rows without
    // options are never enumerated.
    return list && !list->multiple && !list->Options.empty() ? list : nullptr;
}

struct TGroupInput {
    const std::vector<TPngRule>& Rules;
    const TOptionListTable& Options;
    std::string_view DeviceImage;
    std::vector<size_t> Rows; // the group's option rows, in row order
};

void Enumerate(const TGroupInput& in, size_t k, std::vector<TParameterRow>& work,
               std::vector<TWiringSetting>& chosen, std::vector<TWiringVariant>& out) {
    // Every row of the group is decided on this path: record its settings with the whole view the
    // rules give for the working rows.
    if (k == in.Rows.size()) {
        out.push_back({chosen, ChooseWiringPictures(in.Rules, work, in.DeviceImage)});
        return;
    }
    const size_t i = in.Rows[k];
    // A row whose condition fails under the labels chosen so far adds no setting and no branching.
    if (!Applies(work, i)) {
        Enumerate(in, k + 1, work, chosen, out);
        return;
    }
    const std::string stored = work[i].value;
    std::vector<TWiringSetting> settings;
    // Rows enter a group only when ChoiceList gave a list, and only their values change here, so
    // the same list is found again.
    for (const TOptionEntry& option : ChoiceList(in.Options, work[i])->Options)
        settings.push_back({i, option.value, false});
    const bool zeroIsOption = std::any_of(settings.begin(), settings.end(),
                                          [](const TWiringSetting& s) { return s.Value == 0; });
    // A conditional row whose options lack 0 gets an extra Unset 0, the value it holds while its
    // condition did not apply.
    if (!work[i].cond.empty() && !zeroIsOption)
        settings.push_back({i, 0, true});
    for (const TWiringSetting& setting : settings) {
        work[i].value = std::to_string(setting.Value);
        chosen.push_back(setting);
        Enumerate(in, k + 1, work, chosen, out);
        chosen.pop_back();
    }
    // Restoring the value leaves the rows unchanged for sibling branches and for the caller's
    // loop.
    work[i].value = stored;
}

std::set<int> RuleRegisters(const TPngRule& rule) {
    std::set<int> registers;
    for (const TPngCondition& condition : rule.Conditions)
        if (condition.Active())
            registers.insert(condition.modreg);
    return registers;
}

} // namespace

std::vector<TWiringGroup> WiringGroups(const std::vector<TPngRule>& rules,
                                       const std::vector<TParameterRow>& rows,
                                       const TOptionListTable& options,
                                       std::string_view deviceImage) {
    TRegisterJoin join;
    std::map<int, std::set<int>> placeRegisters;
    for (const TPngRule& rule : rules) {
        // Rules for place 0 and for places beyond the table take part in no group.
        if (rule.pos <= 0 || rule.pos >= kWiringPlaces)
            continue;
        for (int r : RuleRegisters(rule))
            placeRegisters[rule.pos].insert(r);
    }
    // A std::set starts with its smallest register, so all registers a place reads end up under
    // one root.
    for (const auto& [place, registers] : placeRegisters)
        for (int r : registers)
            join.Join(r, *registers.begin());
    // Joining a conditional row with its label lets the label and the rows it governs be
    // enumerated together.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].cond.empty())
            if (const std::optional<size_t> label = GoverningLabel(rows, i))
                join.Join(rows[i].modreg, rows[*label].modreg);

    std::map<int, TWiringGroup> groups;
    for (const auto& [place, registers] : placeRegisters)
        groups[join.Find(*registers.begin())].Places.push_back(place);
    std::vector<TWiringGroup> result;
    for (auto& [root, group] : groups) {
        TGroupInput in{rules, options, deviceImage, {}};
        for (size_t i = 0; i < rows.size(); ++i)
            if (ChoiceList(options, rows[i]) && join.Find(rows[i].modreg) == root)
                in.Rows.push_back(i);
        // Each group enumerates over its own fresh copy, so rows outside the group keep their read
        // values in every variant.
        std::vector<TParameterRow> work = rows;
        std::vector<TWiringSetting> chosen;
        Enumerate(in, 0, work, chosen, group.Variants);
        result.push_back(std::move(group));
    }
    return result;
}

std::vector<TWiringVariant> DistinctVariants(const TWiringGroup& group) {
    std::vector<TWiringVariant> distinct;
    std::set<std::vector<std::string>> seen;
    for (const TWiringVariant& variant : group.Variants) {
        std::vector<std::string> shown;
        for (int place : group.Places)
            shown.push_back(variant.Pictures.Pictures[static_cast<size_t>(place)]);
        if (seen.insert(shown).second)
            distinct.push_back(variant);
    }
    return distinct;
}

std::vector<TWiringTile> WiringTiles(const std::vector<TWiringGroup>& groups,
                                     const TWiringPictures& base) {
    std::vector<std::vector<TWiringVariant>> distinct;
    size_t count = 1;
    for (const TWiringGroup& group : groups) {
        distinct.push_back(DistinctVariants(group));
        // The tile count is the largest distinct count of any group, and at least 1.
        count = std::max(count, distinct.back().size());
    }
    std::vector<TWiringTile> tiles;
    for (size_t k = 0; k < count; ++k) {
        TWiringTile tile;
        tile.Pictures.Pictures = base.Pictures;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (distinct[g].empty()) {
                tile.Settings.emplace_back();
                continue;
            }
            // A group with fewer variants falls back to its first: with 3 and 1 distinct variants,
            // tiles 0 to 2 show the first group's variants 0, 1 and 2 beside the second group's
            // variant 0 each time.
            const TWiringVariant& v = distinct[g][k < distinct[g].size() ? k : 0];
            for (int place : groups[g].Places)
                tile.Pictures.Pictures[static_cast<size_t>(place)] =
                    v.Pictures.Pictures[static_cast<size_t>(place)];
            tile.Settings.push_back(v.Settings);
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}
