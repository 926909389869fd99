// Vistrel - picture viewer and organiser.
#include "app/list_moves.h"

#include <algorithm>
#include <iterator>

namespace vistrel {

// Works out row orders and insert positions for moving names between lists, on plain values and
// without keeping any state.
QList<int> MoveOrder(QList<int> selected_rows) {
  std::sort(selected_rows.begin(), selected_rows.end(), std::greater<int>());
  // std::unique drops just neighbouring duplicates, so the sort must come first: 2, 5, 2 gives 5,
  // 2.
  selected_rows.erase(std::unique(selected_rows.begin(), selected_rows.end()), selected_rows.end());
  return selected_rows;
}

int SelectAfterMoveRow(int first_selected_before, int count_after) {
  if (count_after <= 0) return -1;
  if (first_selected_before < 0) return 0;
  if (first_selected_before > count_after - 1) return count_after - 1;
  return first_selected_before;
}

namespace {

bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

QStringList MergeIntoSorted(const QStringList& sorted, QStringList added) {
  std::stable_sort(added.begin(), added.end(), LessIgnoringCase);
  QStringList merged;
  merged.reserve(sorted.size() + added.size());
  // Both inputs must already be sorted by this same comparison; on a tie std::merge takes from
  // `sorted` first.
  std::merge(sorted.begin(), sorted.end(), added.begin(), added.end(), std::back_inserter(merged), LessIgnoringCase);
  return merged;
}

// A binary search for the first greater name: "B" in a, b, c goes to row 2.
int SortedInsertRow(const QStringList& sorted, const QString& text) {
  const auto it = std::upper_bound(sorted.begin(), sorted.end(), text, [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return static_cast<int>(it - sorted.begin());
}

}  // namespace vistrel
