#!/usr/bin/perl
# SOAP::Lite as an outside peer of the SOAP server: calls DummyWebMethod and an unknown
# operation at the URL given, and prints what it read of each reply.
use strict;
use warnings;
use SOAP::Lite;

my $url = shift or die "usage: SoapLitePeer.pl URL\n";
my $client = SOAP::Lite->proxy($url)->uri('http://tempuri.org/')->on_fault(sub { return $_[1] });

my $reply = $client->call(SOAP::Data->name('DummyWebMethod'), SOAP::Data->name('DBObject' => ''));
die "no reply\n" unless ref $reply;
print 'dummy fault=', ($reply->fault ? 1 : 0), "\n";
print 'dummy response=', (defined $reply->dataof('//DummyWebMethodResponse') ? 1 : 0), "\n";

my $fault = $client->call(SOAP::Data->name('NoSuchOperation'));
die "no reply\n" unless ref $fault;
print 'unknown fault=', ($fault->fault ? 1 : 0), "\n";
print 'unknown faultcode=', $fault->valueof('//Fault/FaultCode'), "\n";
print 'unknown faultstring=', $fault->valueof('//Fault/FaultString'), "\n";
