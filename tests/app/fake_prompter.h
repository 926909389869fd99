// Vistrel - picture viewer and organiser.
#pragma once

#include <QPrinter>
#include <QStringList>
#include <deque>

#include "app/prompter.h"

namespace vistrel::test {

// Answers the windows' questions from queues and records every message shown.
class FakePrompter : public Prompter {
 public:
  std::deque<bool> answers;       // for askYesNo and askOkCancel, in order
  std::deque<QString> open_files; // for chooseOpenFile; empty string = cancel
  std::optional<QColor> colour;
  QString print_to_pdf;           // when set, the print dialog "chooses" a PDF printer with this file
  QStringList questions;
  QStringList messages;           // showMessage, showInformation and showError texts
  QStringList open_filters;

  bool askYesNo(QWidget*, const QString& text) override { return next(text); }
  bool askOkCancel(QWidget*, const QString& text) override { return next(text); }
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  void showInformation(QWidget*, const QString& text) override { messages << text; }
  void showError(QWidget*, const QString& title, const QString& text) override { messages << title + ": " + text; }
  QString chooseOpenFile(QWidget*, const QString&, const QString&, const QString& filter) override {
    open_filters << filter;
    if (open_files.empty()) return {};
    QString f = open_files.front();
    open_files.pop_front();
    return f;
  }
  std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return colour; }
  bool setUpPrinter(QWidget*, QPrinter& printer) override {
    if (print_to_pdf.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(print_to_pdf);
    printer.setResolution(600);
    return true;
  }
  std::deque<std::optional<SaveChoice>> save_choices;  // for chooseSaveFile; empty queue = cancel
  QList<SaveRequest> save_requests;
  std::deque<QString> folders;                         // for chooseFolder; empty string = cancel
  QStringList folder_starts;
  int beeps = 0;
  std::optional<SaveChoice> chooseSaveFile(QWidget*, const SaveRequest& request) override {
    save_requests << request;
    if (save_choices.empty()) return std::nullopt;
    // Swapped out rather than copied: GCC sees a copy of the optional as maybe uninitialised.
    std::optional<SaveChoice> c;
    c.swap(save_choices.front());
    save_choices.pop_front();
    return c;
  }
  QString chooseFolder(QWidget*, const QString& start) override {
    folder_starts << start;
    if (folders.empty()) return {};
    QString f = folders.front();
    folders.pop_front();
    return f;
  }
  void beep() override { ++beeps; }
  std::deque<QString> texts;  // for askText; empty queue = cancel (the empty text)
  QStringList text_requests;  // "title|prompt|initial|secret" of each input box
  QString askText(QWidget*, const QString& title, const QString& prompt, const QString& initial, bool secret) override {
    text_requests << title + QLatin1Char('|') + prompt + QLatin1Char('|') + initial + QLatin1Char('|') +
                         (secret ? QStringLiteral("secret") : QStringLiteral("plain"));
    if (texts.empty()) return {};
    QString t = texts.front();
    texts.pop_front();
    return t;
  }

 private:
  bool next(const QString& text) {
    questions << text;
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace vistrel::test
