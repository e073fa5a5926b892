#!/bin/sh
# Lints manual pages: groff with all warnings must print nothing for any of
# them. Exits 77 (skipped) when groff is missing; scripts/setup.sh installs it.
if ! command -v groff >/dev/null 2>&1; then
  echo "groff not found: manual pages not linted (install groff-base)"
  exit 77
fi
status=0
for page in "$@"; do
  warnings=$(groff -ww -z -Tutf8 -man "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings"
    status=1
  else
    echo "ok   $page"
  fi
done
exit $status
