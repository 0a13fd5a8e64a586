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
#
# A chain of two routers: this namespace reaches router A (10.200.4.2) over
# 10.200.4.0/24, router A reaches router B (10.200.5.2) over 10.200.5.0/24,
# and router B holds two networks: 10.200.6.0/25 with a host (10.200.6.2)
# and 10.200.6.128/25 with a host that ignores echo requests (10.200.6.130).
# Both routers forward and answer a hop limit that runs out with time
# exceeded, from their address towards this namespace (10.200.4.2 and
# 10.200.5.2), without a rate limit on their error messages.
# Every address lives in namespaces made here.
PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH
cmd=$1 tag=$2 result=$3
r=cvr$tag h=cvh$tag d=cvd$tag m=cvm$tag
ra=cwa$tag rb=cwb$tag t=cwt$tag s=cws$tag

down() {
  for ns in $r $h $d $m $ra $rb $t $s; do ip netns del "$ns" 2>/dev/null; done
  ip link del cva$tag 2>/dev/null
  ip link del cve$tag 2>/dev/null
  ip link del cw1$tag 2>/dev/null
  ip link del cvp$tag 2>/dev/null
}

# veth LOCAL PEER NS: a veth pair with its peer end moved into NS (and the
# local end too when a fourth argument names its namespace).
veth() {
  ip link add $1 type veth peer name $2
  ip link set $2 netns $3
  if [ -n "$4" ]; then ip link set $1 netns $4; fi
}

# addr NS ADDRESS DEVICE: an address on a device of a namespace, brought up.
addr() {
  ip -n $1 addr add $2 dev $3
  ip -n $1 link set $3 up
}

chain() {
  for ns in $ra $rb $t $s; do
    ip netns add $ns
    ip -n $ns link set lo up
  done
  veth cw1$tag cw2$tag $ra
  veth cw3$tag cw4$tag $rb $ra
  veth cw5$tag cw6$tag $t $rb
  veth cw7$tag cw8$tag $s $rb

  ip addr add 10.200.4.1/24 dev cw1$tag
  ip link set cw1$tag up
  ip route add 10.200.5.0/24 via 10.200.4.2
  ip route add 10.200.6.0/24 via 10.200.4.2

  addr $ra 10.200.4.2/24 cw2$tag
  addr $ra 10.200.5.1/24 cw3$tag
  ip -n $ra route add 10.200.6.0/24 via 10.200.5.2

  addr $rb 10.200.5.2/24 cw4$tag
  addr $rb 10.200.6.1/25 cw5$tag
  addr $rb 10.200.6.129/25 cw7$tag
  ip -n $rb route add default via 10.200.5.1

  for ns in $ra $rb; do
    ip netns exec $ns sysctl -qw net.ipv4.ip_forward=1
    ip netns exec $ns sysctl -qw net.ipv4.icmp_ratelimit=0
  done

  addr $t 10.200.6.2/25 cw6$tag
  ip -n $t route add default via 10.200.6.1

  addr $s 10.200.6.130/25 cw8$tag
  ip -n $s route add default via 10.200.6.129
  ip netns exec $s sysctl -qw net.ipv4.icmp_echo_ignore_all=1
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

  chain
}

case $cmd in
  up)
    if (up) >"$result.log" 2>&1; then echo ok >"$result"; else down; echo failed >"$result"; fi ;;
  down)
    down; echo ok >"$result" ;;
esac
