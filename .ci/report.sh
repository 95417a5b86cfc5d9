# shellcheck shell=bash
# The one way the .ci scripts report: a line "PASS: what" or "FAIL: what" for each check, a count
# of the failed ones, and a last line with the outcome. Sourced by x11-session.sh, and by the
# scripts that do without an X session.

failures=0

result() {  # result pass|fail what
  if [ "$1" = pass ]; then
    echo "PASS: $2"
  else
    echo "FAIL: $2"
    failures=$((failures + 1))
  fi
}

# A checker that prints its own PASS and FAIL lines and exits non-zero when one failed.
counted() {  # counted command [argument]...
  "$@" || failures=$((failures + 1))
}

# A step the rest depends on failed: its FAIL line, and the script stops.
fatal() {  # fatal what
  result fail "$1"
  exit 1
}

# The last line: how many checks failed, if any; exits with 1 when one did.
finish_report() {  # finish_report script-name [where the artefacts are]
  local artefacts=${2:+ ($2)}
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed$artefacts"
    exit 1
  fi
  echo "$1: all checks passed$artefacts"
}
