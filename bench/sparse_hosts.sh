#!/bin/sh
# Hosts of the sparse sweep benchmark, made inside the benchmark's own
# loopback-only network namespace:
#   sparse_hosts.sh up TAG RESULT      makes them, then writes "ok" to RESULT
#   sparse_hosts.sh down TAG RESULT    removes them, then writes "ok"
#   sparse_hosts.sh fping TAG RESULT INTERVAL TIMEOUT
#                                      runs fping over the range (one echo
#                                      per address), then writes its wall
#                                      time in seconds and the number of
#                                      addresses that answered
#
# This namespace reaches 10.201.0.0/16 over a veth pair (10.202.0.1 here,
# 10.202.0.2 there) to a namespace that holds every 100th address of the
# range on its loopback (10.201.0.100, 10.201.0.200, ... 10.201.255.220: 655
# addresses), does not forward, and drops every other packet of the range
# without an answer (a blackhole route): a mostly silent /16.
#
# It refuses to run anywhere but in a namespace that has nothing but
# loopback (and the links it made itself).
PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH
cmd=$1 tag=$2 result=$3
ns=cvsparse$tag here=csa$tag there=csb$tag

loopback_only() {
  ip -o link show | awk -F': ' '{ sub(/@.*/, "", $2); print $2 }' |
    grep -v -x -e lo -e "$here" | grep -q . && return 1
  return 0
}

down() {
  ip netns del "$ns" 2>/dev/null
  ip link del "$here" 2>/dev/null
}

up() {
  set -e
  loopback_only || { echo "not a loopback-only namespace" >&2; return 1; }
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip link add "$here" type veth peer name "$there"
  ip link set "$there" netns "$ns"
  ip addr add 10.202.0.1/30 dev "$here"
  ip link set "$here" up
  ip route add 10.201.0.0/16 via 10.202.0.2
  ip -n "$ns" addr add 10.202.0.2/30 dev "$there"
  ip -n "$ns" link set "$there" up
  ip netns exec "$ns" sysctl -qw net.ipv4.ip_forward=0
  ip -n "$ns" route add blackhole 10.201.0.0/16
  # Every 100th address of 10.201.0.1-10.201.255.254.
  n=100
  while [ $n -le 65534 ]; do
    echo "address add 10.201.$((n / 256)).$((n % 256))/32 dev lo"
    n=$((n + 100))
  done | ip -n "$ns" -batch -
}

case $cmd in
  up)
    if (up) >"$result.log" 2>&1; then echo ok >"$result"; else down; echo failed >"$result"; fi ;;
  down)
    down; echo ok >"$result" ;;
  fping)
    interval=$4 timeout=$5
    if ! loopback_only || ! command -v fping >/dev/null; then echo failed >"$result"; exit 0; fi
    start=$(date +%s.%N)
    alive=$(fping -a -r 0 -t "$timeout" -i "$interval" -g 10.201.0.1 10.201.255.254 2>/dev/null | wc -l)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v n="$alive" 'BEGIN { printf "%.2f %d\n", b - a, n }' >"$result" ;;
esac
