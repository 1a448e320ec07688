#!/usr/bin/env bash
# Redraws the committed resources in res/ (pictures, Teacher Unit image,
# translation catalogue, resource.qrc) with the project's generator.
#   tools/resgen/regenerate.sh [BUILD_DIR]     (default: build)
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$src/build}
cmake -S "$src" -B "$build" >/dev/null
cmake --build "$build" --target regenerate-resources
git -C "$src" status --short -- res/ || true
