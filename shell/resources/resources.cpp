/*
 * Looks resources up by number with a linear scan over the table's spans. The first of several
 * equal numbers wins, and the pointers handed out lead into the table's own data, so they last as
 * long as that does.
 */
#include "resources.h"

#include <algorithm>

namespace {

template <class Entry>
const Entry* find_by_id(std::span<const Entry> entries, int id)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

const DialogTemplate* ResourceTable::find_dialog(int id) const
{
    return find_by_id(dialogs, id);
}

const char* ResourceTable::find_string(int id) const
{
    const StringResource* entry = find_by_id(strings, id);
    return entry ? entry->text : nullptr;
}

const IconGroup* ResourceTable::find_icon(int id) const
{
    return find_by_id(icons, id);
}

const char* ResourceTable::find_control_name(int dialog, int control) const
{
    // The number of a control is not enough here: the entry must match the dialog too.
    const auto found = std::find_if(control_names.begin(), control_names.end(), [&](const ControlName& entry) {
        return entry.dialog == dialog && entry.control == control;
    });
    return found == control_names.end() ? nullptr : found->name;
}
