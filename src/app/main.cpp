// Vistrel - picture viewer and organiser.
#include <QApplication>
#include <cstdio>

#include "app/first_paint.h"
#include "app/prompter.h"
#include "app/tfrm_vistrel.h"
#include "platform/native_names.h"
#include "platform/program_folders.h"
#include "platform/settings_store.h"
#include "platform/shell.h"

int main(int argc, char** argv) {
  // The first picture's quick decode runs while Qt and the window start.
  if (argc > 1) vistrel::FirstPaint::DecodeEarly(argv[1]);
  QApplication app(argc, argv);
  // The application title; no display name, which Qt would append to every window title.
  QApplication::setApplicationName(QStringLiteral("Vistrel"));
  // Ties the windows to the desktop entry that file associations install (its name and icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("vistrel"));

  vistrel::IniSettingsStore settings(vistrel::IniSettingsStore::defaultRootFolder());
  vistrel::QtPrompter prompter;
  vistrel::ViewerServices services;
  services.settings = &settings;
  services.prompter = &prompter;
  services.data_folder = vistrel::ProgramDataFolder();
  services.program_folder = vistrel::ProgramFolder();
  services.open_document = vistrel::OpenDocument;

  // From argv itself (Qt has taken its own options out): names that are not UTF-8 stay intact.
  vistrel::TfrmVistrel window(services, vistrel::ArgumentsFromArgv(argc, argv));
  window.show();
  return QApplication::exec();
}
