// A folder audited against its checksum file.
#include "ChecksumAudit.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <thread>

#include "DigestMatch.h"
#include "FileValues.h"
#include "NameEscape.h"
#include "UnlistedFiles.h"

namespace {

std::string Counted(std::size_t ACount, std::string_view AOne, std::string_view AMany) {
  return std::to_string(ACount) + ' ' + std::string(ACount == 1 ? AOne : AMany);
}

std::int64_t SizeOf(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

// A missing entry whose digests a new file's content matches, and the algorithms it matched with.
struct TSameContent {
  std::size_t FMissing = 0;         // in the missing entries
  std::vector<std::size_t> FSlots;  // as TDigestMatch::FSlots
};

// Which missing entries the new file APath has the content of: its values computed once for every
// algorithm the entries need (as the check computes them) and compared with each.
std::vector<TSameContent> SameContent(const std::string& APath, const std::vector<TCheckOutcome>& AMissing,
                                      const TCheckControl& AControl) {
  std::vector<TSameContent> found;
  TFileValues values;
  const auto compute = [&](const std::vector<TDigestKind>& AKinds, TFileValues& VKnown) {
    THashRequest request;
    request.FPasses = PassesFor(AKinds);
    request.FCancel = AControl.FCancel;
    request.FSharedThreads = AControl.FThreads;
    VKnown.FSize = HashFileValues(APath, request, VKnown.FValues).FSize;
  };
  try {
    for (std::size_t i = 0; i < AMissing.size(); ++i) {
      TDigestMatch match = MatchDigests(AMissing[i].FItem.FEntry, values, compute);
      if (match.FMatch) found.push_back({i, std::move(match.FSlots)});
    }
  } catch (const Exception&) {
    return {};  // unreadable: it stays new, and a check of it will tell why
  }
  return found;
}

// The entries of a checksum file with their names read from another folder (--root DIR: the tree
// kept apart from its checksum file).
class TRootedSource : public TEntrySource {
public:
  TRootedSource(const std::string& AList, const TCheckOptions& AOptions, std::string ARoot)
      : FSource({AList}, AOptions), FRoot(std::move(ARoot)) {
    if (!FRoot.ends_with('/')) FRoot += '/';
  }
  std::optional<TCheckItem> Next() override {
    std::optional<TCheckItem> item = FSource.Next();
    if (item) item->FListFolder = FRoot;
    return item;
  }

private:
  TCheckEntrySource FSource;
  std::string FRoot;
};

}  // namespace

std::vector<std::string> AuditWarnings(const TAuditCounts& ACounts) {
  std::vector<std::string> lines;
  if (ACounts.FNew > 0) lines.push_back("WARNING: " + Counted(ACounts.FNew, "file is", "files are") + " not listed");
  if (ACounts.FMissing > 0) {
    lines.push_back("WARNING: " + Counted(ACounts.FMissing, "listed file is", "listed files are") + " missing");
  }
  if (ACounts.FMoved > 0) lines.push_back("WARNING: " + Counted(ACounts.FMoved, "file", "files") + " moved");
  return lines;
}

bool RunAudit(const std::string& AList, const TCheckOptions& AOptions, const TAuditOptions& AAudit, int AJobs,
              const TCheckControl& AControl, TAuditCounts& VCounts,
              const std::function<void(const TCheckOutcome& AOutcome)>& AEmit,
              const std::function<void(const TAuditFinding& AFinding)>& AEmitFinding) {
  std::unordered_set<std::string> listed;
  std::vector<TCheckOutcome> missing;
  std::optional<TCheckOutcome> end;
  TCheckTally shown;  // the counts as reported: the missing are the audit's, not "could not be read"
  TCheckTally checked;

  // The folder is walked while the check reads the files, on a thread of its own; what is listed is
  // known only once the check is done, and is left out then.
  std::string folder = AAudit.FRoot.empty() ? ListFolder(AList) : AAudit.FRoot;
  if (folder.empty()) folder = ".";
  struct TWalked {
    TWalkItem FItem;
    std::string FKey;
  };
  std::vector<TWalked> walked;
  TUnlistedWalk walk({folder}, AList, AAudit.FExcludes, {});
  std::thread walker([&] {
    while (auto item = walk.Next()) {
      if (AControl.FCancel != nullptr && *AControl.FCancel) break;
      std::string key = item->FError.empty() ? walk.Key() : std::string();
      walked.push_back({std::move(*item), std::move(key)});
    }
  });
  struct TJoin {
    std::thread& FThread;
    ~TJoin() {
      if (FThread.joinable()) FThread.join();
    }
  } join{walker};

  TCheckOptions options = AOptions;
  if (!AAudit.FRoot.empty()) options.FLookup = TNameLookup::ListFolderOnly;
  TRootedSource rooted(AList, options, AAudit.FRoot);
  TCheckEntrySource plain({AList}, options);
  TEntrySource* const source = AAudit.FRoot.empty() ? static_cast<TEntrySource*>(&plain) : &rooted;
  RunCheck(*source, options, AJobs, AControl, checked, [&](const TCheckOutcome& AOutcome) {
    if (AOutcome.FItem.FKind == TCheckItem::TKind::ListEnd) {
      end = AOutcome;
      return;
    }
    const TCheckItem& item = AOutcome.FItem;
    listed.insert(AOutcome.FVerdict.FPath.empty() ? ListedPathKey(item.FEntry.FName, item.FListFolder, options.FLookup)
                                                  : PathKey(AOutcome.FVerdict.FPath));
    if (AOutcome.FVerdict.FStatus == TCheckStatus::Missing) {
      missing.push_back(AOutcome);
      return;
    }
    shown.Add(AOutcome.FVerdict);
    AEmit(AOutcome);
  });
  walker.join();
  walker = std::thread();
  const bool cancelled = AControl.FCancel != nullptr && *AControl.FCancel;

  // Every file not listed, and which missing entry each new one may be.
  std::vector<TAuditFinding> findings;
  std::vector<std::vector<TSameContent>> candidates;  // of each finding, the missing entries of its content
  std::map<std::size_t, std::size_t> claims;          // missing entry -> how many new files have its content
  if (!cancelled) {
    for (auto& [item, key] : walked) {
      if (AControl.FCancel != nullptr && *AControl.FCancel) break;
      TAuditFinding finding;
      if (!item.FError.empty()) {
        finding.FKind = TAuditFinding::TKind::WalkError;
        finding.FError = item.FError;
        findings.push_back(std::move(finding));
        candidates.emplace_back();
        continue;
      }
      if (listed.contains(key)) continue;
      finding.FPath = item.FName;
      finding.FName = walk.Relative(key);
      // An empty file is never a move: every empty file has the same digest.
      std::vector<TSameContent> same;
      if (!missing.empty() && SizeOf(finding.FPath) > 0) same = SameContent(finding.FPath, missing, AControl);
      if (same.size() == 1) ++claims[same.front().FMissing];
      findings.push_back(std::move(finding));
      candidates.push_back(std::move(same));
    }
  }

  // A move is one new file with the content of exactly one missing entry, and no other new file with it.
  std::vector<bool> moved(missing.size(), false);
  for (std::size_t i = 0; i < findings.size(); ++i) {
    TAuditFinding& finding = findings[i];
    if (finding.FKind == TAuditFinding::TKind::WalkError) continue;
    const auto& same = candidates[i];
    if (same.size() == 1 && claims[same.front().FMissing] == 1) {
      finding.FKind = TAuditFinding::TKind::Moved;
      finding.FFrom = missing[same.front().FMissing].FItem.FEntry.FName;
      finding.FSlots = same.front().FSlots;
      moved[same.front().FMissing] = true;
    }
  }

  VCounts = {};
  TEntryVerdict passedOver;
  passedOver.FStatus = TCheckStatus::Skipped;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    shown.Add(passedOver);  // an entry all the same: its checksum file is not one without any
    if (moved[i]) continue;
    ++VCounts.FMissing;
    AEmit(missing[i]);
  }
  for (auto& finding : findings) {
    switch (finding.FKind) {
      case TAuditFinding::TKind::New:
        ++VCounts.FNew;
        finding.FOut = ReportedName(finding.FName) + ": NEW";
        break;
      case TAuditFinding::TKind::Moved:
        ++VCounts.FMoved;
        finding.FOut = ReportedName(finding.FName) + ": MOVED from " + ReportedName(finding.FFrom);
        break;
      case TAuditFinding::TKind::WalkError:
        ++VCounts.FWalkErrors;
        break;
    }
    AEmitFinding(finding);
  }
  const bool same = VCounts.FNew == 0 && VCounts.FMissing == 0 && VCounts.FWalkErrors == 0 &&
                    (VCounts.FMoved == 0 || AAudit.FAllowMoves);
  if (end) {
    end->FListEnd = shown.EndList(*end->FItem.FListEnd, options);
    if (!AOptions.FStatus) {
      for (auto& line : AuditWarnings(VCounts)) end->FListEnd.FErr.push_back(std::move(line));
    }
    if (!same) end->FListEnd.FOk = false;
    AEmit(*end);
  }
  return shown.AllOk() && same && !cancelled;
}
