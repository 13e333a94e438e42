/*
 * Works out, for each feature and component, whether the installation installs, reinstalls,
 * advertises or removes it. Load fills the maps from the Feature, Component and FeatureComponents
 * tables, so it runs first; SetInstalled then records what the product already has. Select, or
 * Migrate after it, sets feature actions. Both then drop children whose parent is not present and
 * derive component actions from their features. A feature's Final state is its action when it has
 * one, else its installed state, and the two closing queries read only those.
 */
#include "installer_service/plan/selection.h"

#include <set>
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// "ALL", or features separated by commas.
struct FeatureList {
  bool all = false;
  std::set<std::string> names;
  bool empty() const { return !all && names.empty(); }
  bool Has(const std::string& feature) const { return all || names.count(feature) > 0; }
};

// Splits on commas and drops empty pieces without trimming, so "A,,B," gives {A, B} and "" an
// empty list; only the exact text "ALL" selects every feature.
FeatureList ListOf(const std::string& text) {
  FeatureList list;
  if (text == "ALL") {
    list.all = true;
    return list;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!name.empty()) list.names.insert(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

}  // namespace

void Selection::Load(PackageDatabase& database) {
  features.clear();
  components.clear();
  if (database.HasTable("Feature"))
    for (const Row& row : database.Select("SELECT `Feature`, `Feature_Parent`, `Level` FROM `Feature`"))
      features[row.Text(0)] = {row.Text(1) == row.Text(0) ? "" : row.Text(1), row.Integer(2, 0)};
  if (database.HasTable("Component"))
    for (const Row& row : database.Select(
             "SELECT `Component`, `ComponentId`, `Directory_`, `Attributes`, `Condition`, `KeyPath` FROM `Component`")) {
      ComponentState& component = components[row.Text(0)];
      component.code = row.Text(1);
      component.directory = row.Text(2);
      component.attributes = row.Integer(3, 0);
      component.condition = row.Text(4);
      component.key_path = row.Text(5);
    }
  if (database.HasTable("FeatureComponents"))
    for (const Row& row : database.Select("SELECT `Feature_`, `Component_` FROM `FeatureComponents`"))
      if (auto found = components.find(row.Text(1)); found != components.end() && features.count(row.Text(0)))
        found->second.features.push_back(row.Text(0));
}

void Selection::SetInstalled(const ProductRecord* record) {
  for (auto& [key, feature] : features) {
    feature.installed = kUnknown;
    // Without a record every state stays unknown; with one, unlisted features and components are
    // absent and a listed component is local.
    if (!record) continue;
    auto found = record->features.find(key);
    feature.installed = found == record->features.end() ? kAbsent : found->second;
  }
  for (auto& [key, component] : components) {
    component.installed = record ? kAbsent : kUnknown;
    if (record && record->components.count(key)) component.installed = kLocal;
  }
}

void Selection::Select(const Properties& properties, const ConditionContext& conditions, PackageDatabase& database) {
  if (database.HasTable("Condition"))
    for (const Row& row : database.Select("SELECT `Feature_`, `Level`, `Condition` FROM `Condition`"))
      if (auto found = features.find(row.Text(0)); found != features.end())
        if (EvaluateCondition(row.Text(2), conditions) == ConditionResult::kTrue) found->second.level = row.Integer(1, 0);

  FeatureList add = ListOf(properties.Get("ADDLOCAL")), remove = ListOf(properties.Get("REMOVE")),
              reinstall = ListOf(properties.Get("REINSTALL")), advertise = ListOf(properties.Get("ADVERTISE"));
  // atoi turns a missing or non-numeric INSTALLLEVEL into 0, and then no enabled feature passes
  // the level test.
  int install_level = std::atoi(properties.Get("INSTALLLEVEL").c_str());
  // Fresh means no feature is installed locally or advertised; only then do levels alone choose
  // features.
  bool fresh = true;
  for (const auto& [key, feature] : features)
    if (feature.installed == kLocal || feature.installed == kAdvertised) fresh = false;
  bool asked = !(add.empty() && remove.empty() && reinstall.empty() && advertise.empty());

  for (auto& [key, feature] : features) {
    feature.action = kUnknown;
    feature.reinstall = false;
    bool enabled = feature.level > 0;
    if (!asked) {
      // With INSTALLLEVEL 3, a feature of level 1 goes local and one of level 4 or 0 gets no
      // action; for an installed product without lists nothing changes.
      if (fresh && enabled && feature.level <= install_level) feature.action = kLocal;
      continue;
    }
    if (add.Has(key) && enabled && feature.installed != kLocal) feature.action = kLocal;
    // Removal overrides an add in the same request: with ADDLOCAL=B and REMOVE=B on a B not
    // installed, the add sets local and this turns it absent.
    if (remove.Has(key) && (feature.installed == kLocal || feature.installed == kAdvertised || feature.action != kUnknown))
      feature.action = kAbsent;
    // Reinstall and advertise apply only to features that no earlier list has claimed.
    if (reinstall.Has(key) && feature.installed == kLocal && feature.action == kUnknown) {
      feature.action = kLocal;
      feature.reinstall = true;
    }
    if (advertise.Has(key) && enabled && feature.action == kUnknown && feature.installed != kLocal &&
        feature.installed != kAdvertised)
      feature.action = kAdvertised;
  }
  KeepFeaturesBelowParents();
  SelectComponents(conditions);
}

void Selection::Migrate(const std::map<std::string, int>& states, const ConditionContext& conditions) {
  for (auto& [key, feature] : features) {
    auto state = states.find(key);
    // Features missing from states or disabled keep Select's action; an absent state clears the
    // action, leaving Final at the installed state.
    if (state == states.end() || feature.level <= 0) continue;
    feature.action = state->second == kLocal || state->second == kAdvertised ? state->second : kUnknown;
  }
  KeepFeaturesBelowParents();
  SelectComponents(conditions);
}

void Selection::KeepFeaturesBelowParents() {
  // Repeats because a child visited before its parent is cleared stays present until the next
  // pass; 64 passes cap long or circular parent chains.
  for (int pass = 0; pass < 64; ++pass) {
    bool changed = false;
    for (auto& [key, feature] : features) {
      if (feature.parent.empty() || !features.count(feature.parent)) continue;
      int parent = features.at(feature.parent).Final();
      int own = feature.Final();
      bool parent_present = parent == kLocal || parent == kAdvertised;
      if (!parent_present && (own == kLocal || own == kAdvertised)) {
        // An installed feature is marked for removal; one that was not loses its action and,
        // unless its state is unknown, becomes absent, so Final no longer shows it present.
        feature.action = feature.installed == kLocal || feature.installed == kAdvertised ? kAbsent : kUnknown;
        if (feature.action == kUnknown && feature.installed != kUnknown) feature.installed = kAbsent;
        changed = true;
      }
    }
    if (!changed) break;
  }
}

void Selection::SelectComponents(const ConditionContext& conditions) {
  for (auto& [key, component] : components) {
    int want = kAbsent;
    bool reinstall_wanted = false;
    for (const std::string& name : component.features) {
      const FeatureState& feature = features.at(name);
      // The strongest state among the component's features wins: local over advertised over
      // absent.
      if (feature.Final() == kLocal) want = kLocal;
      else if (feature.Final() == kAdvertised && want != kLocal) want = kAdvertised;
      reinstall_wanted = reinstall_wanted || feature.reinstall;
    }
    component.action = kUnknown;
    component.reinstall = false;
    // Under a false condition the component keeps no action, so it is neither installed nor
    // removed.
    if (!ConditionHolds(EvaluateCondition(component.condition, conditions))) continue;
    if (want == kLocal) {
      // A component that is already local is touched again only when one of its features asked for
      // a reinstall.
      if (component.installed != kLocal) {
        component.action = kLocal;
      } else if (reinstall_wanted) {
        component.action = kLocal;
        component.reinstall = true;
      }
    } else if (component.installed == kLocal) {
      component.action = kAbsent;
    }
  }
}

bool Selection::ProductRemains() const {
  for (const auto& [key, feature] : features)
    if (feature.Final() == kLocal || feature.Final() == kAdvertised) return true;
  return false;
}

bool Selection::AdvertisesOnly() const {
  bool advertised = false;
  for (const auto& [key, feature] : features) {
    // Needs at least one advertised feature and no local one.
    if (feature.Final() == kLocal) return false;
    advertised = advertised || feature.Final() == kAdvertised;
  }
  return advertised;
}

}  // namespace quillset::installer_service
