/*
 * Checks a window definition for mistakes the compiler cannot see, chiefly entries that refer to
 * one another by name. definitionProblems runs all its passes and collects their findings, so one
 * faulty entry does not hide the others. The definition is only read.
 */
#include "ui/model/definition_check.h"

#include <algorithm>
#include <set>

namespace {

std::string quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// Called for controls and menu items with the same two sets, so a menu item may not reuse a
// control's name or number. insert returns false in second when the value is already there.
void checkUnique(std::set<std::string_view>& names, std::set<int>& numbers, std::string_view name, int number,
                 std::vector<std::string>& problems)
{
    if (!names.insert(name).second)
        problems.push_back("the name " + quoted(name) + " is given twice");
    if (!numbers.insert(number).second)
        problems.push_back("the number " + std::to_string(number) + " of " + quoted(name) + " is given twice");
}

bool holdsControls(ControlKind kind)
{
    return kind == ControlKind::Frame || kind == ControlKind::PictureBox;
}

} // namespace

std::vector<std::string> definitionProblems(const WindowDefinition& definition)
{
    std::vector<std::string> problems;
    // Starting with the window's name makes a control of the same name a repeat; as a container,
    // that name would be ambiguous.
    std::set<std::string_view> names{definition.window.name};
    std::set<int> numbers;
    for (const ControlDef& control : definition.controls)
        checkUnique(names, numbers, control.name, control.number, problems);
    for (const MenuDef& item : definition.menus)
        checkUnique(names, numbers, item.name, item.number, problems);

    for (const ControlDef& control : definition.controls) {
        if (control.container == definition.window.name)
            continue;
        const ControlDef* container = definition.find(control.container);
        // The null test must come first, since container->kind follows it. The last test catches a
        // control that names itself.
        if (!container || !holdsControls(container->kind) || container == &control)
            problems.push_back("the container " + quoted(control.container) + " of " + quoted(control.name)
                               + " is neither the window nor a frame or picture box of it");
    }
    for (const ControlDef& control : definition.controls)
        if (!control.props.labelledBy.empty() && !definition.find(control.props.labelledBy))
            problems.push_back("the control " + quoted(control.props.labelledBy) + " that names " + quoted(control.name)
                               + " is missing");
    // A parent must be a menu item; a control's name does not count.
    for (const MenuDef& item : definition.menus)
        if (!item.under.empty()
            && std::none_of(definition.menus.begin(), definition.menus.end(),
                            [&item](const MenuDef& other) { return other.name == item.under; }))
            problems.push_back("the menu " + quoted(item.under) + " above " + quoted(item.name) + " is missing");

    std::vector<int> tabIndices;
    for (const ControlDef& control : definition.controls)
        if (control.tabIndex != NoTabIndex)
            tabIndices.push_back(control.tabIndex);
    std::sort(tabIndices.begin(), tabIndices.end());
    // Once sorted, each index must equal its position. For 0, 1, 1, 3 the message says that index
    // 2 is 1. The loop stops there because one gap or repeat can shift all later positions.
    for (std::size_t i = 0; i < tabIndices.size(); ++i)
        if (tabIndices[i] != int(i)) {
            problems.push_back("the tab indices do not run from 0 without gaps or repeats: index " + std::to_string(i)
                               + " is " + std::to_string(tabIndices[i]));
            break;
        }
    return problems;
}

bool definesName(const WindowDefinition& definition, std::string_view name)
{
    return definition.find(name)
           || std::any_of(definition.menus.begin(), definition.menus.end(),
                          [name](const MenuDef& item) { return item.name == name; });
}
