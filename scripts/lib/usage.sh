# shellcheck shell=bash
# Sourced by every script in scripts/, first, with the script's arguments:
# when one of them is --help or -h, prints the script's header comment (the
# lines after the first that start with #, which say what it does and how
# to call it) on standard output and ends the script with status 0.
usageOnHelp() {
  local arg
  for arg; do
    [[ "$arg" == --help || "$arg" == -h ]] || continue
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"
    exit 0
  done
}
usageOnHelp "$@"
