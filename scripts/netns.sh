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
#   KESTROVA_NETNS_ROBOT_ADDRESSES_FILE             a file with the robots'
#                                                   addresses, one a line
# (blank-separated; robot addresses network by network). With --router the
# robots' networks lie behind a router namespace instead (see below), and
# these are set as well:
#   KESTROVA_NETNS_ROUTER                           the router's namespace
#   KESTROVA_NETNS_LINK_ROBOT_ADDRESSES             the robots on the client's
#                                                   own link (--link-robots)
# A list longer than
# the system takes in one environment variable (more than about 8,000
# robots) is in the file only: KESTROVA_NETNS_ROBOT_ADDRESSES is then unset.
# The addresses are added with one `ip -batch` per namespace. Everything is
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
#   --router                  the robots' networks 10.X.n.0/24 (n = 1..M) lie
#                             behind a router namespace kestrova-g-<pid>-<tag>
#                             (forwarding on) instead of on the client's link:
#                             client 10.X.0.1/24 -- 10.X.0.254 router
#                             10.X.255.1/24 -- 10.X.255.2 robots, with routes
#                             for 10.X.0.0/16 both ways. The robot addresses
#                             are those of the robots' namespace, which answers
#                             for them itself, so the router resolves one
#                             neighbour however many addresses are asked (an
#                             address nobody has is dropped there, not left to
#                             fill the system's neighbour table).
#   --link-robots L           with --router: L robots on a second network of
#                             the client, 10.X.200.0/24, joined to the robots'
#                             namespace by a veth pair of its own (the client
#                             at 10.X.200.1, the robots from 10.X.200.2): what
#                             the client's broadcast still reaches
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
router=0
link_robots=0
while (($#)); do
  case $1 in
    --router) router=1; shift ;;
    --link-robots) link_robots=$2; shift 2 ;;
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
if ((router)); then
  if [[ -n $prefix ]] || ((networks > 199 || link_robots < 0 || link_robots > 253)); then
    echo "netns: --router takes at most 199 networks, no --prefix, and 0..253 --link-robots" >&2
    exit 2
  fi
elif ((link_robots)); then
  echo "netns: --link-robots needs --router" >&2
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
for stale in $(ip netns list | awk '{print $1}' | grep -E '^kestrova-[crg]-[0-9]+-' || true); do
  owner=${stale#kestrova-?-}
  owner=${owner%%-*}
  if ! kill -0 "$owner" 2>/dev/null; then
    for pid in $(ip netns pids "$stale" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns del "$stale" 2>/dev/null || true
    rm -rf "${TMPDIR:-/tmp}/kestrova-netns-$owner-"*
  fi
done

tag=$(printf '%05x' $(((RANDOM << 5 ^ $$) & 0xfffff)))
client_ns="kestrova-c-$$-$tag"
robots_ns="kestrova-r-$$-$tag"
router_ns="kestrova-g-$$-$tag"
client_if="kvc$tag"
robots_if="kvr$tag"
router_client_if="kvg$tag"   # --router: the router's side of the client's link
router_robots_if="kvh$tag"   # --router: the router's side of the robots' link
link_client_if="kvl$tag"     # --link-robots: the client's second link
link_robots_if="kvm$tag"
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

work=

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  [[ -n $work ]] && rm -rf "$work"
  for ns in "$client_ns" "$robots_ns" "$router_ns"; do
    if [[ -e /run/netns/$ns ]]; then
      stop_namespace "$ns"
      ip netns del "$ns" 2>/dev/null
    fi
  done
  # Only if we died before moving them.
  for link in "$client_if" "$router_robots_if" "$link_client_if"; do
    ip link del "$link" 2>/dev/null
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
work=${TMPDIR:-/tmp}/kestrova-netns-$$-$tag
mkdir -m 700 "$work"

ip netns add "$client_ns"
ip netns add "$robots_ns"
if ((router)); then
  ip netns add "$router_ns"
  ip link add "$client_if" type veth peer name "$router_client_if"
  ip link add "$router_robots_if" type veth peer name "$robots_if"
  ip link set "$router_client_if" netns "$router_ns"
  ip link set "$router_robots_if" netns "$router_ns"
else
  ip link add "$client_if" type veth peer name "$robots_if"
fi
ip link set "$client_if" netns "$client_ns"
ip link set "$robots_if" netns "$robots_ns"
if ((link_robots)); then
  ip link add "$link_client_if" type veth peer name "$link_robots_if"
  ip link set "$link_client_if" netns "$client_ns"
  ip link set "$link_robots_if" netns "$robots_ns"
fi

client_addresses=()
robot_addresses=()
link_addresses=()
batch=$work/robots.batch
{
  if ((router)); then
    client_addresses+=("10.$octet.0.1")
    echo "addr add 10.$octet.0.1/24 brd + dev $client_if" >&3
    echo "addr add 10.$octet.255.2/24 brd + dev $robots_if"
    for ((n = 1; n <= networks; n++)); do
      for ((k = 2; k <= per_network + 1; k++)); do
        robot_addresses+=("10.$octet.$n.$k")
        echo "addr add 10.$octet.$n.$k/32 dev $robots_if"
      done
    done
    if ((link_robots)); then
      client_addresses+=("10.$octet.200.1")
      echo "addr add 10.$octet.200.1/24 brd + dev $link_client_if" >&3
      for ((k = 2; k <= link_robots + 1; k++)); do
        link_addresses+=("10.$octet.200.$k")
        echo "addr add 10.$octet.200.$k/24 brd + dev $link_robots_if"
      done
    fi
  fi
  if [[ -n $prefix ]]; then
    client_addresses+=("10.$octet.0.1")
    echo "addr add 10.$octet.0.1/$prefix brd + dev $client_if" >&3
    for ((k = 1; k <= per_network; k++)); do
      if ((prefix < 24)); then robot="10.$octet.$k.2"; else robot="10.$octet.0.$((k + 1))"; fi
      robot_addresses+=("$robot")
      echo "addr add $robot/$prefix brd + dev $robots_if"
    done
  fi
  for ((n = 0; n < networks && ${#prefix} == 0 && router == 0; n++)); do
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
for ns in "$client_ns" "$robots_ns"; do
  ip -n "$ns" link set lo up
done
ip -n "$client_ns" link set "$client_if" up
ip -n "$robots_ns" link set "$robots_if" up
if ((link_robots)); then
  ip -n "$client_ns" link set "$link_client_if" up
  ip -n "$robots_ns" link set "$link_robots_if" up
fi
if ((router)); then
  ip -n "$router_ns" link set lo up
  ip -n "$router_ns" addr add "10.$octet.0.254/24" brd + dev "$router_client_if"
  ip -n "$router_ns" addr add "10.$octet.255.1/24" brd + dev "$router_robots_if"
  ip -n "$router_ns" link set "$router_client_if" up
  ip -n "$router_ns" link set "$router_robots_if" up
  ip netns exec "$router_ns" sysctl -qw net.ipv4.ip_forward=1
  # The robots' networks through the robots' namespace; the client's
  # networks back through the router.
  ip -n "$router_ns" route add "10.$octet.0.0/16" via "10.$octet.255.2"
  ip -n "$client_ns" route add "10.$octet.0.0/16" via "10.$octet.0.254"
  ip -n "$robots_ns" route add "10.$octet.0.0/16" via "10.$octet.255.1"
fi

export KESTROVA_NETNS_CLIENT=$client_ns
export KESTROVA_NETNS_ROBOTS=$robots_ns
export KESTROVA_NETNS_CLIENT_ADDRESSES="${client_addresses[*]}"
if ((router)); then
  export KESTROVA_NETNS_ROUTER=$router_ns
  export KESTROVA_NETNS_LINK_ROBOT_ADDRESSES="${link_addresses[*]}"
fi
export KESTROVA_NETNS_ROBOT_ADDRESSES_FILE=$work/robot-addresses
printf '%s\n' "${robot_addresses[@]}" >"$KESTROVA_NETNS_ROBOT_ADDRESSES_FILE"
# Linux takes at most 128 KiB in one environment string.
robot_list="${robot_addresses[*]}"
if ((${#robot_list} < 100000)); then
  export KESTROVA_NETNS_ROBOT_ADDRESSES=$robot_list
else
  unset KESTROVA_NETNS_ROBOT_ADDRESSES
fi
unset robot_list
note=
[[ -v KESTROVA_NETNS_ROBOT_ADDRESSES ]] || note="; the list is in \$KESTROVA_NETNS_ROBOT_ADDRESSES_FILE only"
((router)) && note="$note, behind the router $router_ns; ${#link_addresses[@]} on the client's link"
echo "netns: client $client_ns (${client_addresses[*]}), robots $robots_ns (${#robot_addresses[@]} addresses$note)" >&2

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
