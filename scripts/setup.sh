#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run; only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libjsoncpp-dev libcurl4-openssl-dev libfontconfig-dev
  # SHA-256 of a downloaded updater before it is run (libcrypto; libcurl is built on it already).
  libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
  # Screenshots (scripts/screenshots.sh, scripts/screenshot-settings.sh): window ids (xwininfo) and
  # captures of the virtual screen (ImageMagick's import).
  x11-utils imagemagick
  # Update tests: a local HTTPS service (Python's standard library) with certificates made by openssl.
  openssl python3
  # The interface's faces: Noto Sans (Latin and the default), Noto Sans Thai, Noto Sans CJK (Chinese,
  # Japanese, Korean). Qt finds them by family through fontconfig; without them CJK text shows as boxes.
  fonts-noto-core fonts-noto-cjk
  # Qt's own texts (its file dialog's labels and buttons) in the interface's language.
  qt6-translations-l10n
  # Music-reactive lighting: the capture program records through libpulse and analyses with KissFFT;
  # its tests run a PulseAudio daemon of their own with null outputs and play tones made by sox.
  libpulse-dev libkissfft-dev pulseaudio pulseaudio-utils sox
  # The headset's equaliser: the audio library runs the ten-band LADSPA equaliser of caps on the sound
  # server (module-ladspa-sink); without it the equaliser is offered disabled.
  caps
  # The headset's other effects, run by the sound server as LADSPA filters: the voice changer's pitch
  # scaler, ring modulator and tape delay (swh-plugins) and the reverb (tap-plugins' Reverberator);
  # listplugins/analyseplugin (ladspa-sdk) show their labels and ports. Noise cancellation is the
  # servers' own echo-cancel module with webrtc noise suppression (libspa-0.2-modules on PipeWire).
  swh-plugins tap-plugins ladspa-sdk
  # The same chains on PipeWire: the audio library's tests also run the daemon, its session manager and
  # its pulse server (pipewire-bin holds pw-cli for the filter-chain that plays the virtual surround).
  pipewire pipewire-bin pipewire-pulse wireplumber libspa-0.2-modules
  # The Debian package (scripts/package.sh) and its checks: CPack's library dependencies come from
  # dpkg-shlibdeps (dpkg-dev); lintian, appstreamcli, desktop-file-validate and man check what it
  # holds. qt6-wayland is Qt's Wayland platform, which the Wayland test runs under weston's headless
  # compositor (its screenshots go through weston-screenshooter).
  dpkg-dev lintian appstream desktop-file-utils man-db qt6-wayland weston
  # A stand-in desktop tray on a private session bus (tests/e2e/tray_watcher.py); a private bus that
  # plays the login manager's sleep signal (the suspend tests). Qt's D-Bus module, through which the
  # program hears of suspend and resume, comes with qt6-base-dev.
  dbus-daemon python3-dbus python3-gi
  # The session bus service is checked with clients we did not write: systemd's busctl and GLib's
  # gdbus (libglib2.0-bin), on a private session bus.
  systemd libglib2.0-bin
  # orvantctl's bash completion is checked under bash-completion's own helpers.
  bash-completion
  # Battery notices go to the desktop's notification service; their end-to-end test runs dunst as that
  # service on a private session bus and reads what it received (dunst -print, dunstctl).
  dunst
  # Profiles that follow the focused program: the X11 back end reads the window manager's properties
  # through xcb (and the X server's record of a window's process through xcb-res); the wlroots one
  # speaks the toplevel protocol through libwayland-client (its client code made by wayland-scanner, in
  # libwayland-dev). Their end-to-end tests run a real window manager (openbox) and compositor (sway,
  # headless), real programs (xterm, xmessage and xev of x11-utils; foot on Wayland) and focus them
  # with xdotool and swaymsg.
  libxcb1-dev libxcb-res0-dev libwayland-dev openbox xdotool xterm sway foot
  # The accessibility tests read the program as a screen reader does: the desktop's accessibility bus
  # launcher and registry (at-spi2-core) on a private session bus, and its Python client (pyatspi).
  at-spi2-core python3-pyatspi
  # The KWin script's and the GNOME Shell extension's messages are checked by running them under node
  # against stand-ins of the compositors' objects.
  nodejs
  # The kernel tier (tests/kernel/): Debian's kernel with its modules (uhid, dummy_hcd, libcomposite,
  # usb_f_hid) booted under QEMU, a static busybox for the tiny initramfs that mounts the host's files
  # over 9p, and systemd-udevd to run the shipped udev rules inside the machine.
  linux-image-amd64 qemu-system-x86 busybox-static kmod udev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The OpenRGB SDK server's end-to-end test and scripts/measure-sdk.py talk to the program with the npm
# client "openrgb-sdk" (pinned in tests/e2e/sdk/package-lock.json, installed by tests/e2e/sdk/install.sh
# into the build folder). Debian's nodejs comes without npm; a node from elsewhere may bring its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
