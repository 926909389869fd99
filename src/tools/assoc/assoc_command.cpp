// Vistrel - picture viewer and organiser.
#include "tools/assoc/assoc_command.h"

#include <QCoreApplication>
#include <memory>

#include "platform/desktop_integration.h"
#include "tools/assoc/assoc_prompts.h"
#include "tools/assoc/tfrm_assoc.h"

namespace vistrel::assoc {

// The dialog holds the store and desktop by pointer; both outlive it, because exec() returns only
// once it closes and the locals it uses are declared before it.
void RunAssociationsCommand(SettingsStore& store, QWidget* parent) {
  const DesktopIntegration desktop(XdgFolders::FromEnvironment(), std::make_shared<QProcessRunner>());
  QtAssocPrompts prompts;
  TfrmAssoc dialog({&store, &desktop, QCoreApplication::applicationFilePath()}, prompts, parent);
  dialog.exec();
}

}  // namespace vistrel::assoc
