#!/usr/bin/env bash
# Runs a command beside simulated robots in a private pair of network
# namespaces, so that discovery broadcasts never leave this machine.
#
#   scripts/netns.sh [options] [--] COMMAND [ARG...]
#
# Made for the length of the run, with names and addresses unique to it:
#   client namespace  kestrova-c-<pid>-<tag>, interface kvc<tag>, addresses
#                     10.X.n.1/24 for each network n (two by default, so the
#                     client probes two broadcast addresses on one interface)
#   robots namespace  kestrova-r-<pid>-<tag>, interface kvr<tag>, addresses
#                     10.X.n.2 ... 10.X.n.(K+1)/24 for each network n
# joined by a veth pair. COMMAND runs in the client namespace; the robots
# command (if any) runs in the robots namespace in the background. Both see:
#   KESTROVA_NETNS_CLIENT / KESTROVA_NETNS_ROBOTS   the namespace names
#   KESTROVA_NETNS_CLIENT_ADDRESSES                 the client's addresses
#   KESTROVA_NETNS_ROBOT_ADDRESSES                  the robots' addresses
# (blank-separated; robot addresses network by network). Everything is
# removed when COMMAND ends, fails, or the script is interrupted; the exit
# status is COMMAND's. Namespaces left behind by a run that was killed
# outright are removed by the next run.
#
# Options:
#   --networks M              /24 networks (default 2, at most 200)
#   --robots-per-network K    robot addresses per network (default 4, at most 253)
#   --prefix P                one network of prefix length P (16..29) instead:
#                             the client at 10.X.0.1/P; the robots, for P < 24,
#                             at 10.X.k.2 (k = 1..K, beyond the client's /24),
#                             otherwise at 10.X.0.2 ... 10.X.0.(K+1)
#   --robots-command CMD      shell command for the robots namespace
#   --or-skip                 when namespaces cannot be made (not root, no
#                             ip command), run COMMAND anyway with
#                             KESTROVA_NETNS_SKIP set to the reason (tests
#                             then skip themselves) instead of failing
set -euo pipefail

networks=2
per_network=4
robots_command=
or_skip=0
prefix=
while (($#)); do
  case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --networks) networks=$2; shift 2 ;;
    --robots-per-network) per_network=$2; shift 2 ;;
    --robots-command) robots_command=$2; shift 2 ;;
    --or-skip) or_skip=1; shift ;;
    --) shift; break ;;
    -*) echo "netns: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if (($# == 0)); then
  echo "usage: $0 [--networks M] [--robots-per-network K] [--robots-command CMD] [--or-skip] [--] COMMAND [ARG...]" >&2
  exit 2
fi
if ((networks < 1 || networks > 200 || per_network < 1 || per_network > 253)); then
  echo "netns: --networks must be 1..200 and --robots-per-network 1..253" >&2
  exit 2
fi
if [[ -n $prefix ]]; then
  if ((prefix < 16 || prefix > 29 || (prefix < 24 && per_network > (1 << (24 - prefix)) - 1)
       || (prefix >= 24 && per_network > (1 << (32 - prefix)) - 3))); then
    echo "netns: --prefix must be 16..29, with room for the robots in the network" >&2
    exit 2
  fi
  networks=1
fi

reason=
if [[ $(id -u) -ne 0 ]]; then
  reason="creating network namespaces needs root (run as root, as CI does)"
elif ! command -v ip >/dev/null; then
  reason="the ip command (package iproute2) is missing"
fi
if [[ -n $reason ]]; then
  if ((or_skip)); then
    echo "netns: $reason; running without namespaces" >&2
    KESTROVA_NETNS_SKIP=$reason exec "$@"
  fi
  echo "netns: $reason" >&2
  exit 1
fi

# Namespaces of runs that died without cleaning up: their creator is gone.
for stale in $(ip netns list | awk '{print $1}' | grep -E '^kestrova-[cr]-[0-9]+-' || true); do
  owner=${stale#kestrova-?-}
  owner=${owner%%-*}
  if ! kill -0 "$owner" 2>/dev/null; then
    for pid in $(ip netns pids "$stale" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns del "$stale" 2>/dev/null || true
  fi
done

tag=$(printf '%05x' $(((RANDOM << 5 ^ $$) & 0xfffff)))
client_ns="kestrova-c-$$-$tag"
robots_ns="kestrova-r-$$-$tag"
client_if="kvc$tag"
robots_if="kvr$tag"
octet=$((16 + (0x$tag % 230)))   # the 10.X/16 of this run

stop_namespace() {
  local ns=$1 pid pids
  pids=$(ip netns pids "$ns" 2>/dev/null || true)
  [[ -z $pids ]] && return 0
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 20); do
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [[ -z $pids ]] && return 0
    sleep 0.1
  done
  for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  for ns in "$client_ns" "$robots_ns"; do
    if [[ -e /run/netns/$ns ]]; then
      stop_namespace "$ns"
      ip netns del "$ns" 2>/dev/null
    fi
  done
  ip link del "$client_if" 2>/dev/null   # only if we died before moving it
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

ip netns add "$client_ns"
ip netns add "$robots_ns"
ip link add "$client_if" type veth peer name "$robots_if"
ip link set "$client_if" netns "$client_ns"
ip link set "$robots_if" netns "$robots_ns"

client_addresses=()
robot_addresses=()
batch=$(mktemp)
{
  if [[ -n $prefix ]]; then
    client_addresses+=("10.$octet.0.1")
    echo "addr add 10.$octet.0.1/$prefix brd + dev $client_if" >&3
    for ((k = 1; k <= per_network; k++)); do
      if ((prefix < 24)); then robot="10.$octet.$k.2"; else robot="10.$octet.0.$((k + 1))"; fi
      robot_addresses+=("$robot")
      echo "addr add $robot/$prefix brd + dev $robots_if"
    done
  fi
  for ((n = 0; n < networks && ${#prefix} == 0; n++)); do
    client_addresses+=("10.$octet.$n.1")
    echo "addr add 10.$octet.$n.1/24 brd + dev $client_if" >&3
    for ((k = 2; k <= per_network + 1; k++)); do
      robot_addresses+=("10.$octet.$n.$k")
      echo "addr add 10.$octet.$n.$k/24 brd + dev $robots_if"
    done
  done
} 3>"$batch.client" >"$batch"
ip -n "$client_ns" -batch "$batch.client"
ip -n "$robots_ns" -batch "$batch"
rm -f "$batch" "$batch.client"
for ns in "$client_ns" "$robots_ns"; do
  ip -n "$ns" link set lo up
done
ip -n "$client_ns" link set "$client_if" up
ip -n "$robots_ns" link set "$robots_if" up

export KESTROVA_NETNS_CLIENT=$client_ns
export KESTROVA_NETNS_ROBOTS=$robots_ns
export KESTROVA_NETNS_CLIENT_ADDRESSES="${client_addresses[*]}"
export KESTROVA_NETNS_ROBOT_ADDRESSES="${robot_addresses[*]}"
echo "netns: client $client_ns (${client_addresses[*]}), robots $robots_ns (${#robot_addresses[@]} addresses)" >&2

if [[ -n $robots_command ]]; then
  ip netns exec "$robots_ns" bash -c "$robots_command" &
  robots_pid=$!
  sleep 0.3
  if ! kill -0 "$robots_pid" 2>/dev/null; then
    wait "$robots_pid" || true
    echo "netns: the robots command ended at once: $robots_command" >&2
    exit 1
  fi
fi

# In the background with the terminal's input, so that a signal to this
# script runs the cleanup at once.
ip netns exec "$client_ns" "$@" 0<&0 &
client_pid=$!
set +e
wait "$client_pid"
status=$?
set -e
exit "$status"
