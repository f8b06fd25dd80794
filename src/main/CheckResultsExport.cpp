// The Check window's rows written as CSV or JSON Lines.
#include "CheckResultsExport.h"

#include <QSaveFile>

#include "CheckWindow.h"
#include "sums/ExportFormats.h"

namespace {

// Turns the rows of the results model into text, one record a row in the model's own order, and
// saves it to a file. The name and the reason are taken as the model's raw bytes, the algorithm
// and the result as the text the table displays. Saving picks the format from the file name and
// builds the whole text in memory before it opens the file.
std::string Shown(const TCheckResultsModel& AModel, int ARow, int AColumn) {
  return AModel.data(AModel.index(ARow, AColumn), Qt::DisplayRole).toString().toStdString();
}

}  // namespace

std::string CheckResultsCsv(const TCheckResultsModel& AModel) {
  std::string text = "name,algorithm,result,reason\r\n";
  for (int row = 0; row < AModel.rowCount(); ++row) {
    text.append(CsvField(AModel.Name(row))).append(",");
    text.append(CsvField(Shown(AModel, row, TCheckResultsModel::colAlgorithm))).append(",");
    text.append(CsvField(Shown(AModel, row, TCheckResultsModel::colResult))).append(",");
    text.append(CsvField(AModel.Reason(row))).append("\r\n");
  }
  return text;
}

std::string CheckResultsJson(const TCheckResultsModel& AModel) {
  std::string text;
  for (int row = 0; row < AModel.rowCount(); ++row) {
    const std::string_view name = AModel.Name(row);
    text.append("{\"name\":").append(JsonString(name));
    // JSON text has to be valid Unicode, so a name with other bytes also goes out in Base64, which
    // gives back its exact bytes.
    if (!IsValidUtf8(name)) text.append(",\"name_base64\":").append(JsonString(Base64OfBytes(name)));
    text.append(",\"algorithm\":").append(JsonString(Shown(AModel, row, TCheckResultsModel::colAlgorithm)));
    text.append(",\"result\":").append(JsonString(Shown(AModel, row, TCheckResultsModel::colResult)));
    text.append(",\"reason\":").append(JsonString(AModel.Reason(row))).append("}\n");
  }
  return text;
}

QString SaveCheckResults(const TCheckResultsModel& AModel, const QString& AFileName) {
  const bool json = AFileName.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ||
                    AFileName.endsWith(QStringLiteral(".jsonl"), Qt::CaseInsensitive);
  const std::string text = json ? CheckResultsJson(AModel) : CheckResultsCsv(AModel);
  QSaveFile file(AFileName);
  // A failed open or a short write skips commit(), and without a successful commit() QSaveFile
  // leaves the file that was there as it was.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    return QStringLiteral("Cannot save the results to \"%1\": %2").arg(AFileName, file.errorString());
  }
  return {};
}
