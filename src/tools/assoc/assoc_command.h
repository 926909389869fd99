// Vistrel - picture viewer and organiser.
#pragma once

#include "platform/settings_store.h"

class QWidget;

namespace vistrel::assoc {

// The viewer's "&Associations" command: shows the dialog modally for the running program, with
// the settings store's classes root and the user's desktop folders from the environment.
void RunAssociationsCommand(SettingsStore& store, QWidget* parent);

}  // namespace vistrel::assoc
