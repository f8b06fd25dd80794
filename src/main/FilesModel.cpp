// The Files window's table.
#include "FilesModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QStyle>

#include <algorithm>

#include "report/AlgorithmLookup.h"
#include "report/Messages.h"
#include "rtl/SysUtils.h"
#include "sums/ChecksumCreate.h"

namespace {

// Holds the table's rows compactly and serves them to a Qt view. A row keeps one string: the name,
// a zero byte, then either the hex values of all columns run together or an error text; its state
// tells which. Append adds pending rows, Fill stores results by row number, StopPending and
// TakeUnfinished serve stopping and resuming, and SetSlots throws results away when the columns
// change. FTotalSize, FDone and FMatchedRows are kept in step with the rows by the methods that
// change them.
QString Shown(std::string_view AName) {
  return QString::fromStdU16String(EscapeControlCharacters(UTF8ToString(AName)));
}

}  // namespace

// The icon is fetched once here, not for each painted cell. It comes from the application's style,
// so a QApplication has to exist first.
TFilesModel::TFilesModel(QObject* AParent)
    : QAbstractTableModel(AParent), FTick(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton)) {}

int TFilesModel::rowCount(const QModelIndex& AParent) const {
  // In a table model a cell has no children, so a valid parent gives zero.
  return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFilesModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : colFirstAlgorithm + static_cast<int>(FSlots.size());
}

// Values are stored without separators, so a column starts at the sum of the lengths before it.
// With lengths 40 and 64, column 0 starts at 0 and column 1 at 40.
std::size_t TFilesModel::ColumnOffset(std::size_t AColumn) const {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < AColumn; ++i) offset += ReportAlgorithms()[FSlots[i]].FHexLength;
  return offset;
}

// The view points into the row's own string, so it must be copied before that row is changed or
// removed.
std::string_view TFilesModel::Name(int ARow) const {
  const TRow& row = Row(ARow);
  return std::string_view(row.FText).substr(0, NameEnd(row));
}

// Gives an empty view unless the row is done and the column exists. The position is worked out
// from the current FSlots, so stored values are readable only with the slots they were filled for.
std::string_view TFilesModel::Hex(int ARow, std::size_t AColumn) const {
  const TRow& row = Row(ARow);
  if (row.FState != TState::Done || AColumn >= FSlots.size()) return {};
  const std::string_view values = std::string_view(row.FText).substr(NameEnd(row) + 1);
  return values.substr(ColumnOffset(AColumn), ReportAlgorithms()[FSlots[AColumn]].FHexLength);
}

std::u16string TFilesModel::Error(int ARow) const {
  const TRow& row = Row(ARow);
  // Error text takes the place of the hex values after the zero byte, so the state must be checked
  // before the text is read either way.
  if (row.FState != TState::Failed) return {};
  return UTF8ToString(std::string_view(row.FText).substr(NameEnd(row) + 1));
}

QVariant TFilesModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid()) return {};
  const int r = AIndex.row();
  const TRow& row = Row(r);
  const int column = AIndex.column();
  // For the Name and Size columns the difference is negative and wraps to a huge number, so this
  // is used only after those columns are ruled out.
  const auto algorithm = static_cast<std::size_t>(column - colFirstAlgorithm);
  switch (ARole) {
    case Qt::DisplayRole:
      if (column == colName) return Shown(Name(r));
      // The size appears only when the file is done, because the one noted at listing can still be
      // corrected by Fill.
      if (column == colSize) return row.FState == TState::Done ? QLocale().toString(row.FSize) : QString();
      // An error or "Stopped" is shown once, in the first algorithm column, and the others stay
      // blank.
      if (row.FState == TState::Failed) return algorithm == 0 ? QString::fromStdU16String(Error(r)) : QString();
      if (row.FState == TState::Stopped) return algorithm == 0 ? QStringLiteral("Stopped") : QString();
      if (row.FState == TState::Pending) return QString();
      {
        const QString hex = QString::fromLatin1(Hex(r, algorithm));
        return FLower ? hex.toLower() : hex;
      }
    case Qt::ToolTipRole:
      if (column == colName || row.FState == TState::Failed) {
        return row.FState == TState::Failed ? Shown(Name(r)) + u'\n' + QString::fromStdU16String(Error(r))
                                            : Shown(Name(r));
      }
      return {};
    case Qt::DecorationRole:
      if (column >= colFirstAlgorithm && Matched(r, algorithm)) return FTick;
      return {};
    case Qt::BackgroundRole:
      if (column >= colFirstAlgorithm && Matched(r, algorithm)) return QBrush(QColor(0xc8, 0xf0, 0xc8));
      return {};
    case Qt::ForegroundRole:
      if (row.FState == TState::Failed) return QBrush(QColor(0xb0, 0x00, 0x00));
      return {};
    case Qt::TextAlignmentRole:
      if (column == colSize) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::FontRole:
      if (column >= colFirstAlgorithm && row.FState == TState::Done) {
        QFont font = QApplication::font();
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        return font;
      }
      return {};
    default:
      return {};
  }
}

QVariant TFilesModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  if (ASection == colName) return QStringLiteral("Name");
  if (ASection == colSize) return QStringLiteral("Size");
  const auto column = static_cast<std::size_t>(ASection - colFirstAlgorithm);
  if (column < FSlots.size()) return QString::fromStdU16String(std::u16string(DisplayName(FSlots[column])));
  return {};
}

// Stored values fit only the old column layout, so every row goes back to pending and has to be
// hashed again. Names and sizes stay.
void TFilesModel::SetSlots(std::vector<std::size_t> ASlots) {
  beginResetModel();
  FSlots = std::move(ASlots);
  for (TRow& row : FRows) {
    // Cuts the text just after the zero byte: for "a.txt" that byte is at 5, so 6 bytes remain,
    // ready for new values to be appended.
    row.FText.resize(NameEnd(row) + 1);
    row.FState = TState::Pending;
    row.FMatched = 0;
  }
  FMatchedRows.clear();
  FDone = 0;
  endResetModel();
}

void TFilesModel::SetLowerCase(bool ALower) {
  if (FLower == ALower) return;
  FLower = ALower;
  // An empty table has no last row, and the range 0 to -1 would give invalid indexes. The stored
  // values keep their case; only the display changes.
  if (!FRows.empty()) ChangedRows(0, rowCount() - 1);
}

void TFilesModel::ChangedRows(int AFirst, int ALast) {
  emit dataChanged(index(AFirst, 0), index(ALast, columnCount() - 1));
}

void TFilesModel::Append(std::vector<TListItem>&& AItems) {
  // Qt needs a last row not below the first, so an empty list must not reach beginInsertRows. With
  // 10 rows and 3 new items the range is 10 to 12.
  if (AItems.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(AItems.size()) - 1);
  FRows.reserve(FRows.size() + AItems.size());
  for (TListItem& item : AItems) {
    TRow row;
    row.FText = std::move(item.FName);
    row.FText += '\0';
    row.FSize = item.FSize;
    FTotalSize += item.FSize;
    FRows.push_back(std::move(row));
  }
  endInsertRows();
}

void TFilesModel::Fill(std::vector<THashedItem>&& AItems) {
  if (AItems.empty()) return;
  int first = rowCount();
  int last = -1;
  for (THashedItem& item : AItems) {
    // A result can name a row the table no longer has, for instance after Clear; it is dropped.
    if (item.FRow >= FRows.size()) continue;
    TRow& row = FRows[item.FRow];
    // Drops an earlier result, so filling a row twice replaces its text instead of adding to it.
    row.FText.resize(NameEnd(row) + 1);
    // Counts a row only when it first reaches an end state, so a repeated result does not raise
    // FDone again.
    if (row.FState != TState::Done && row.FState != TState::Failed) ++FDone;
    if (item.FError.empty()) {
      row.FText += item.FHex;
      row.FState = TState::Done;
      // The file may have changed since it was listed, so the total moves by the difference: 100
      // listed and 120 hashed adds 20. A failed row keeps its listed size.
      FTotalSize += item.FSize - row.FSize;
      row.FSize = item.FSize;
    } else {
      row.FText += StringToUTF8(item.FError);
      row.FState = TState::Failed;
    }
    first = std::min(first, static_cast<int>(item.FRow));
    last = std::max(last, static_cast<int>(item.FRow));
  }
  // One signal covers the span from the lowest to the highest row touched: results for rows 3 and
  // 9 announce 3 to 9. If nothing was stored, last is still -1 and no signal goes out.
  if (last >= first) ChangedRows(first, last);
}

void TFilesModel::StopPending() {
  int first = rowCount();
  int last = -1;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i].FState != TState::Pending) continue;
    FRows[i].FState = TState::Stopped;
    first = std::min(first, static_cast<int>(i));
    last = std::max(last, static_cast<int>(i));
  }
  if (last >= first) ChangedRows(first, last);
}

// Sets stopped rows back to pending and returns them with those still pending. Each item carries
// its row number, which Fill needs to put the result back.
std::vector<TListItem> TFilesModel::TakeUnfinished() {
  std::vector<TListItem> items;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    TRow& row = FRows[i];
    if (row.FState == TState::Done || row.FState == TState::Failed) continue;
    row.FState = TState::Pending;
    items.push_back({i, std::string(Name(static_cast<int>(i))), row.FSize, {}});
  }
  // Items were gathered in rising row order, so the first and last bound the changed range.
  if (!items.empty()) ChangedRows(static_cast<int>(items.front().FRow), static_cast<int>(items.back().FRow));
  return items;
}

void TFilesModel::Remove(std::vector<int> ARows) {
  // Adjacent rows are found by comparing neighbours, which works only on sorted numbers without
  // duplicates. The numbers themselves are not checked and must be valid rows.
  std::sort(ARows.begin(), ARows.end());
  ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
  // Matches are remembered by row number, and those numbers shift once rows are removed.
  ClearMatches();
  // From the last: each range of adjacent rows goes at once.
  for (auto end = ARows.size(); end > 0;) {
    // For rows 2, 3 and 7 the first turn removes 7 and the second 2 to 3. Going backwards keeps
    // the lower numbers valid while the higher rows disappear.
    std::size_t begin = end - 1;
    while (begin > 0 && ARows[begin - 1] == ARows[begin] - 1) --begin;
    const int first = ARows[begin];
    const int last = ARows[end - 1];
    beginRemoveRows({}, first, last);
    for (int r = first; r <= last; ++r) {
      FTotalSize -= FRows[static_cast<std::size_t>(r)].FSize;
      if (State(r) == TState::Done || State(r) == TState::Failed) --FDone;
    }
    // Later rows move up, so row numbers held elsewhere, such as those from TakeUnfinished, no
    // longer fit after this.
    FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
    endRemoveRows();
    end = begin;
  }
}

void TFilesModel::Clear() {
  beginResetModel();
  FRows.clear();
  FRows.shrink_to_fit();
  FMatchedRows.clear();
  FTotalSize = 0;
  FDone = 0;
  endResetModel();
}

void TFilesModel::SetMatches(const std::vector<TListMatch>& AMatches) {
  ClearMatches();
  for (const TListMatch& match : AMatches) {
    // Matches for rows that no longer exist are passed over.
    if (match.FRow >= FRows.size()) continue;
    std::uint32_t bits = 0;
    for (const std::size_t slot : match.FSlots) {
      const auto column = std::find(FSlots.begin(), FSlots.end(), slot);
      // Each bit stands for a displayed column, not for a slot: a match in column 2 sets the value
      // 4. A slot without a column sets nothing. The column must stay below 32 to fit the mask.
      if (column != FSlots.end()) bits |= 1U << (column - FSlots.begin());
    }
    FRows[match.FRow].FMatched = bits;
    FMatchedRows.push_back(static_cast<int>(match.FRow));
    ChangedRows(static_cast<int>(match.FRow), static_cast<int>(match.FRow));
  }
}

void TFilesModel::ClearMatches() {
  // Visits only the rows marked before, so clearing a few matches does not go through a long
  // table.
  for (const int r : FMatchedRows) {
    if (r >= rowCount()) continue;
    FRows[static_cast<std::size_t>(r)].FMatched = 0;
    ChangedRows(r, r);
  }
  FMatchedRows.clear();
}

std::vector<TListedFile> TFilesModel::Listed(const std::vector<int>& ARows, const std::string& AChecksumFile) const {
  std::vector<TListedFile> files;
  const auto add = [&](int ARow) {
    // Rows that are pending, stopped or failed have no values to list and are left out.
    if (State(ARow) != TState::Done) return;
    TListedFile file;
    file.FRow = static_cast<std::size_t>(ARow);
    file.FName =
        AChecksumFile.empty() ? std::string(Name(ARow)) : NameRelativeTo(std::string(Name(ARow)), AChecksumFile);
    file.FSize = Size(ARow);
    for (std::size_t c = 0; c < FSlots.size(); ++c) file.FValues.emplace_back(FSlots[c], std::string(Hex(ARow, c)));
    files.push_back(std::move(file));
  };
  // An empty selection means the whole table.
  if (ARows.empty()) {
    for (int r = 0; r < rowCount(); ++r) add(r);
  } else {
    // Works on a sorted copy, so the files come out in table order whatever order they were
    // selected in. Duplicates are not removed here, unlike in Remove.
    std::vector<int> rows = ARows;
    std::sort(rows.begin(), rows.end());
    for (const int r : rows) add(r);
  }
  return files;
}
