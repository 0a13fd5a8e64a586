#!/bin/sh
# Test hosts for the network tests, made inside the test run's own network
# namespace (which has nothing but loopback):
#   netns_hosts.sh up TAG RESULT    makes them, then writes RESULT
#   netns_hosts.sh down TAG RESULT  removes them, then writes RESULT
#
# This namespace reaches 10.200.1.0/24 over a veth pair to a router
# namespace (10.200.1.2), which forwards to a host namespace behind it
# (10.200.2.2). A third namespace (10.200.3.2) ignores echo requests. A
# fourth (10.200.7.2) has the fixed MAC address 52:54:00:C0:07:02.
# Every address lives in namespaces made here.
PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH
cmd=$1 tag=$2 result=$3
r=cvr$tag h=cvh$tag d=cvd$tag m=cvm$tag

down() {
  for ns in $r $h $d $m; do ip netns del "$ns" 2>/dev/null; done
  ip link del cva$tag 2>/dev/null
  ip link del cve$tag 2>/dev/null
  ip link del cvp$tag 2>/dev/null
}

up() {
  set -e
  ip netns add $r
  ip netns add $h
  ip netns add $d
  ip link add cva$tag type veth peer name cvb$tag
  ip link set cvb$tag netns $r
  ip link add cvc$tag type veth peer name cvx$tag
  ip link set cvc$tag netns $r
  ip link set cvx$tag netns $h
  ip link add cve$tag type veth peer name cvf$tag
  ip link set cvf$tag netns $d

  ip addr add 10.200.1.1/24 dev cva$tag
  ip link set cva$tag up
  ip route add 10.200.2.0/24 via 10.200.1.2
  ip addr add 10.200.3.1/24 dev cve$tag
  ip link set cve$tag up

  ip -n $r link set lo up
  ip -n $r addr add 10.200.1.2/24 dev cvb$tag
  ip -n $r link set cvb$tag up
  ip -n $r addr add 10.200.2.1/24 dev cvc$tag
  ip -n $r link set cvc$tag up
  ip netns exec $r sysctl -qw net.ipv4.ip_forward=1

  ip -n $h link set lo up
  ip -n $h addr add 10.200.2.2/24 dev cvx$tag
  ip -n $h link set cvx$tag up
  ip -n $h route add default via 10.200.2.1

  ip -n $d link set lo up
  ip -n $d addr add 10.200.3.2/24 dev cvf$tag
  ip -n $d link set cvf$tag up
  ip netns exec $d sysctl -qw net.ipv4.icmp_echo_ignore_all=1

  ip netns add $m
  ip link add cvp$tag type veth peer name cvq$tag
  ip link set cvq$tag netns $m
  ip addr add 10.200.7.1/24 dev cvp$tag
  ip link set cvp$tag up
  ip -n $m link set lo up
  ip -n $m link set cvq$tag address 52:54:00:c0:07:02
  ip -n $m addr add 10.200.7.2/24 dev cvq$tag
  ip -n $m link set cvq$tag up
}

case $cmd in
  up)
    if (up) >"$result.log" 2>&1; then echo ok >"$result"; else down; echo failed >"$result"; fi ;;
  down)
    down; echo ok >"$result" ;;
esac
