// Vistrel - picture viewer and organiser.
// The list manager's move arithmetic, kept apart from the dialog so tests reach it directly.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vistrel {

// The order in which selected rows leave their list: from the last to the first, so deleting
// one does not shift the rows still to come. Moved items reach the other list in this order.
QList<int> MoveOrder(QList<int> selected_rows);

// The row to select in a list after a move: 0 when nothing was selected before (-1), the last
// row when the former first selected row is past the new end, else that row; -1 when empty.
int SelectAfterMoveRow(int first_selected_before, int count_after);

// Where `text` goes in a list kept in ascending order ignoring letter case (after equal ones).
int SortedInsertRow(const QStringList& sorted, const QString& text);

// `sorted` with the names of `added` put in one by one where SortedInsertRow puts them, in
// O(n log n) rather than one insertion at a time: equal names keep the list's first, then the
// added ones in their order.
QStringList MergeIntoSorted(const QStringList& sorted, QStringList added);

}  // namespace vistrel
