# Sourced by the scripts that build or run work in parallel: sets $jobs, the number of parallel
# jobs, from JOBS (default: every processor, as nproc counts them). The machine may be shared, so
# a developer can say JOBS=4 scripts/test.
jobs=${JOBS:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "$(basename "$0"): JOBS must be a whole number of at least 1, not '$jobs'" >&2
  exit 2
fi
