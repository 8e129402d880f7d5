// qxtex params [KIND...]: the parameter descriptions the library carries,
// with the title, help line and menu of each parameter, as people read them
// (labels.h). The JSON keeps each stored title beside its label.

#include "commands.h"
#include "errors.h"
#include "labels.h"
#include "output_file.h"
#include "param_groups.h"
#include "recipe.h"
#include "text.h"

#include <memory>
#include <sstream>

namespace qxtex {
namespace {

// Prints the library's parameter groups as indented text or as one JSON array. The command's
// callback gets the wanted groups from chosenGroups and walks their parameters; text goes straight
// into a string stream, while JSON is collected in an array and dumped into the same stream at the
// end. Standard output is written once, last, so an unknown KIND ends the command before anything
// is printed. In the wording helpers, a subject that is neither lighting nor bump counts as
// colour.
std::string heading(const ParamGroup &group) {
  switch (group.subject) {
  case ParamSubject::Lighting:
    return "Lighting";
  case ParamSubject::Bump:
    return "Bump kind " + std::to_string(group.kind) + ": " + groupName(group);
  default:
    return "Colour kind " + std::to_string(group.kind) + ": " + groupName(group);
  }
}

// Joins the entries with commas and marks a divider with a bar. The entries A, divider, B with
// value 3, and C without one become "A | B (3), C". An empty menu gives an empty string.
std::string menuLine(const std::vector<MenuEntry> &menu) {
  std::string line;
  bool afterDivider = true;
  for (const MenuEntry &entry : menu) {
    if (entry.divider) {
      line += " |";
      afterDivider = true;
      continue;
    }
    // The bar has already been added after a space, so the label behind it needs a space and no
    // comma.
    if (!line.empty()) line += afterDivider ? " " : ", ";
    const std::string label = labelOf(entry.label);
    line += entry.value ? label + " (" + entry.valueText + ")" : label;
    afterDivider = false;
  }
  return line;
}

const char *subjectName(ParamSubject subject) {
  switch (subject) {
  case ParamSubject::Lighting:
    return "lighting";
  case ParamSubject::Bump:
    return "bump";
  default:
    return "colour";
  }
}

// Resolves the names in the order they were given; no names means the whole list. The result
// points into the list that paramGroups() returns, so that list has to outlive it. A name given
// twice yields its group twice.
std::vector<const ParamGroup *> chosenGroups(const std::vector<std::string> &names) {
  std::vector<const ParamGroup *> groups;
  if (names.empty()) {
    for (const ParamGroup &g : paramGroups()) groups.push_back(&g);
    return groups;
  }
  std::vector<std::string> known;
  for (const ParamGroup &g : paramGroups()) known.push_back(groupName(g));
  for (const std::string &name : names) {
    // The search goes on after a match, so a name shared by a colour kind and a bump kind selects
    // both groups.
    bool found = false;
    for (const ParamGroup &g : paramGroups()) {
      if (sameName(groupName(g), name)) {
        groups.push_back(&g);
        found = true;
      }
    }
    if (!found)
      throw UsageError("no parameters are described for '" + name + "'" + didYouMean(name, known));
  }
  return groups;
}

} // namespace

void addParamsCommand(CLI::App &app) {
  struct Options {
    std::vector<std::string> kinds;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App *cmd = app.add_subcommand(
      "params", "Show the parameter descriptions: title, help line and menu of each parameter");
  cmd->add_option("KIND", o->kinds, "only these: Lighting, or colour and bump kinds by name");
  cmd->add_flag("--json", o->json, "print them as JSON");
  cmd->callback([o] {
    std::ostringstream out;
    Json all = Json::array();
    bool first = true;
    for (const ParamGroup *group : chosenGroups(o->kinds)) {
      Json params = Json::array();
      // The blank line separates groups in the text form, so it comes before each group but the
      // first.
      if (!first && !o->json) out << "\n";
      first = false;
      if (!o->json) out << heading(*group) << "\n";
      for (const Param &p : paramsOf(*group)) {
        if (o->json) {
          Json menu = Json::array();
          for (const MenuEntry &e : p.menu) {
            if (e.divider) {
              menu.push_back({{"divider", true}});
              continue;
            }
            Json entry = {{"label", labelOf(e.label)}};
            // An entry without a value keeps its key with null, so that readers find "value" in
            // each entry that is not a divider.
            entry["value"] = e.value ? Json(*e.value) : Json(nullptr);
            menu.push_back(entry);
          }
          Json param = {{"id", p.id},
                        {"title", p.title},
                        {"label", labelOf(p.title)},
                        {"help", labelOf(p.help)}};
          param["attribute"] = p.attribute.empty() ? Json(nullptr) : Json(p.attribute);
          param["menu"] = menu;
          params.push_back(param);
          continue;
        }
        out << "  " << labelOf(p.title);
        if (!p.attribute.empty()) out << "  [" << p.attribute << "]";
        out << "\n    " << labelOf(p.help) << "\n    " << menuLine(p.menu) << "\n";
      }
      if (o->json) {
        Json g = {{"group", groupName(*group)}, {"subject", subjectName(group->subject)}};
        // Lighting has no kind number to tell it from others, hence null here, just as heading
        // leaves the number out.
        g["kind"] = group->subject == ParamSubject::Lighting ? Json(nullptr) : Json(group->kind);
        g["parameters"] = params;
        all.push_back(g);
      }
    }
    if (o->json) out << all.dump(2) << "\n";
    writeOutput("-", out.str());
  });
}

} // namespace qxtex
