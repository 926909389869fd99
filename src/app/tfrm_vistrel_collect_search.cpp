// Vistrel - picture viewer and organiser.
// The Tools menu's image collection tool and search tool.
#include <QDir>
#include <exception>

#include "app/tfrm_vistrel.h"
#include "tools/collect/collect_prompts.h"
#include "tools/collect/tfrm_ic.h"
#include "tools/search/search_prompts.h"
#include "tools/search/tfrm_search.h"

namespace vistrel {

void TfrmVistrel::wireCollectAndSearch() {
  provide(QStringLiteral("Image Collection &Tool"), [this] { ImageCollectionTool1Click(); });
  provide(QStringLiteral("S&earch"), [this] { mnuSearchClick(); });
}

void TfrmVistrel::ImageCollectionTool1Click() {
  collect::QtCollectPrompts prompts;
  collect::TfrmIC::Services tool;
  tool.settings = services_.settings;
  tool.prompts = &prompts;
  tool.show_file = [this](const QString& file) { LoadFile(file); };
  collect::TfrmIC dialog(FileList, tool, this);
  dialog.exec();
}

void TfrmVistrel::mnuSearchClick() {
  search::QtSearchPrompts prompts;
  search::TfrmSearch::Services tool;
  tool.settings = services_.settings;
  tool.prompts = &prompts;
  tool.criteria_folder = QDir(services_.data_folder).filePath(QStringLiteral("Criteria"));
  {
    search::TfrmSearch dialog(FileList, tool, this);
    dialog.exec();
  }
  // The search may have replaced the list: show its first entry.
  CurrentIndex = 0;
  try {
    if (!FileList.isEmpty()) LoadFile(FileList.first());
  } catch (const std::exception&) {
  }
  RefreshCommands();
}

}  // namespace vistrel
