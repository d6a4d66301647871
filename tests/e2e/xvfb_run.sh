#!/usr/bin/env bash
# Runs a program under a virtual X server of its own; skips (exit 77) where
# there is none to start.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is missing (scripts/deps installs it): skipped"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
