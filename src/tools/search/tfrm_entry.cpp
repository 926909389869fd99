// Vistrel - picture viewer and organiser.
#include "tools/search/tfrm_entry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/search/search_messages.h"
#include "tools/widgets/alternating_row_delegate.h"

namespace vistrel::search {

namespace {


// Lets the user enter or edit one criterion: a phrase and two choices from fixed lists. The
// constructor builds the fields and ties the buttons to accept and reject; for editing, the caller
// fills them with setCriterion before the dialog runs and reads criterion() after it was accepted.
// Nothing is checked on OK, so a list left without a choice gives an empty text, which
// MatchCriterion never matches.
QComboBox* ChoiceList(QWidget* parent, const char* name, std::initializer_list<const char*> texts) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setItemDelegate(new AlternatingRowDelegate(combo));
  for (const char* t : texts) combo->addItem(QString::fromLatin1(t));
  // Qt selects the first entry added to an empty combo box, so the choice is cleared after
  // filling.
  combo->setCurrentIndex(-1);
  return combo;
}

void ChooseText(QComboBox* combo, const std::string& text) {
  // MatchFixedString compares whole texts without regard to case; findText gives -1 for an unknown
  // text, which clears the choice.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(text), Qt::MatchFixedString));
}

std::string ChosenText(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
}

}  // namespace

TfrmEntry::TfrmEntry(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("frmEntry"));
  setWindowTitle(QString::fromLatin1(msg::kEntryCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  txtPhrase_ = new QLineEdit(this);
  txtPhrase_->setObjectName(QStringLiteral("txtPhrase"));
  cboType_ = ChoiceList(this, "cboType", {kTypeContaining, kTypeMatching});
  cboSearchUsing_ =
      ChoiceList(this, "cboSearchUsing", {kUsingPath, kUsingFilename, kUsingExtension, kUsingFullFilename});
  form->addRow(QStringLiteral("Search Phrase"), txtPhrase_);
  form->addRow(QStringLiteral("Type"), cboType_);
  form->addRow(QStringLiteral("Search Using"), cboSearchUsing_);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK_ = new QPushButton(QStringLiteral("&OK"), this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);
  // Makes Enter in the phrase field act as OK.
  btnOK_->setDefault(true);
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEntry::setCriterion(const Criterion& criterion) {
  txtPhrase_->setText(QString::fromStdString(criterion.phrase));
  ChooseText(cboType_, criterion.type);
  ChooseText(cboSearchUsing_, criterion.search_using);
}

Criterion TfrmEntry::criterion() const {
  // Follows the member order of Criterion: phrase, type, search_using.
  return {txtPhrase_->text().toStdString(), ChosenText(cboType_), ChosenText(cboSearchUsing_)};
}

}  // namespace vistrel::search
