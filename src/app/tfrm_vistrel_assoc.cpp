// Vistrel - picture viewer and organiser.
// "&Associations": the file associations dialog.
#include "app/tfrm_vistrel.h"
#include "tools/assoc/assoc_command.h"

namespace vistrel {

void TfrmVistrel::mnuAssociationsClick() { assoc::RunAssociationsCommand(*services_.settings, this); }

}  // namespace vistrel
