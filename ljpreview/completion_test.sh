#!/usr/bin/env bash
# completion_test.sh COMPLETION PROGRAM: the bash completion of ljpreview
# offers the options (all that --help lists), the paper names for --paper,
# directories for --png, and the files and - for STREAM.
set -u
source "$1"
source "$(dirname "$0")/../tests/support/completion_check.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch LPT1 job.pcl
mkdir pages pictures

check "-|LPT1|job.pcl|pages|pictures" ljpreview ""
check "LPT1" ljpreview L
check "LPT1" ljpreview --text L
check "a4|letter" ljpreview --paper ""
check "a4" ljpreview --paper a
check "pages|pictures" ljpreview --png ""
check "pages" ljpreview --png pa
check "" ljpreview --dpi ""
check "-|LPT1|job.pcl|pages|pictures" ljpreview -o ""
check "--paper|--png" ljpreview --p
check "-" ljpreview -- -
check_help_options "$2"
exit "$status"
