#!/usr/bin/env bash
# Installs every package the build needs, builds the plug-in, the tests and the
# tools (release and sanitizer builds), and installs the VST3 bundle into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    build-essential clang cmake ninja-build pkg-config ccache \
    juce-modules-source \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev \
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libxtst-dev \
    xvfb xauth \
    fonts-inter fonts-dejavu-core

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

# Unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DR573_SANITIZERS=ON -DR573_BUILD_PLUGIN=OFF
cmake --build build-asan -j "$jobs" --target r573_tests r573_preset_stress

# Unit tests twice more: built with Clang, and with the scalar fallback of the
# vector lanes (dsp/Lanes.h) that processors without SSE2 get.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DR573_BUILD_PLUGIN=OFF
cmake --build build-clang -j "$jobs" --target r573_tests r573_preset_stress
cmake -S . -B build-scalar -G Ninja -DCMAKE_BUILD_TYPE=Release -DR573_SCALAR_LANES=ON -DR573_BUILD_PLUGIN=OFF
cmake --build build-scalar -j "$jobs" --target r573_tests r573_preset_stress

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/R573 KSV Tape.vst3"
cp -R "build/R573KSVTape_artefacts/Release/VST3/R573 KSV Tape.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/R573 KSV Tape.vst3"
