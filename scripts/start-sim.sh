#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts it on simulated instruments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tambrix tambrix-sim
exec ./build/tambrix-sim
