// The Files window's table: one row per file (name, size) and one column per algorithm chosen.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sums/FileListHash.h"
#include "sums/FileListText.h"

// Rows are appended and filled in in batches. A folder of 100,000 files must fit without trouble:
// a row is one string (the name, a NUL, then the values' hex one after the other or the error's
// words: a Linux name holds no NUL), its size, its state and its ticks; what a cell shows is made
// when it is painted.
class TFilesModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum TColumn { colName, colSize, colFirstAlgorithm };
  enum class TState : std::uint8_t { Pending, Done, Failed, Stopped };

  explicit TFilesModel(QObject* AParent = nullptr);

  int rowCount(const QModelIndex& AParent = {}) const override;
  int columnCount(const QModelIndex& AParent = {}) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  // The algorithms of the columns, in their order; every row is to be hashed anew.
  void SetSlots(std::vector<std::size_t> ASlots);
  const std::vector<std::size_t>& Slots() const { return FSlots; }
  void SetLowerCase(bool ALower);
  bool LowerCase() const { return FLower; }

  // New rows, pending, at the end (their FRow is where they go).
  void Append(std::vector<TListItem>&& AItems);
  // Rows done: their values or their errors.
  void Fill(std::vector<THashedItem>&& AItems);
  // The pending rows are stopped: they keep no value and are not hashed again until asked.
  void StopPending();
  // Rows not done (pending or stopped) as items to hash, and those made pending again.
  std::vector<TListItem> TakeUnfinished();
  // ARows in any order.
  void Remove(std::vector<int> ARows);
  void Clear();

  // The ticks of a pasted checksum: for each row that matched, the columns' slots it matched.
  void SetMatches(const std::vector<TListMatch>& AMatches);
  void ClearMatches();

  std::string_view Name(int ARow) const;
  std::int64_t Size(int ARow) const { return Row(ARow).FSize; }
  TState State(int ARow) const { return Row(ARow).FState; }
  // The upper-case hex of column AColumn's algorithm (of FSlots) in a row done.
  std::string_view Hex(int ARow, std::size_t AColumn) const;
  std::u16string Error(int ARow) const;
  bool Matched(int ARow, std::size_t AColumn) const { return (Row(ARow).FMatched >> AColumn & 1U) != 0; }
  std::int64_t TotalSize() const { return FTotalSize; }
  int DoneCount() const { return FDone; }

  // Rows done as text and as the matcher takes them: ARows, or every row when empty; the names
  // as given, or made relative to AChecksumFile's folder when one is named.
  std::vector<TListedFile> Listed(const std::vector<int>& ARows, const std::string& AChecksumFile = {}) const;

private:
  struct TRow {
    std::string FText;  // name, NUL, then the hex of every column or the error in UTF-8
    std::int64_t FSize = 0;
    std::uint32_t FMatched = 0;  // one bit per column
    TState FState = TState::Pending;
  };
  const TRow& Row(int ARow) const { return FRows[static_cast<std::size_t>(ARow)]; }
  std::size_t NameEnd(const TRow& ARow) const { return ARow.FText.find('\0'); }
  std::size_t ColumnOffset(std::size_t AColumn) const;
  void ChangedRows(int AFirst, int ALast);

  std::vector<TRow> FRows;
  std::vector<std::size_t> FSlots;
  std::vector<int> FMatchedRows;  // those with a tick, to clear them
  std::int64_t FTotalSize = 0;
  int FDone = 0;  // rows done or failed
  bool FLower = false;
  QIcon FTick;
};
