#!/usr/bin/perl
# SOAP::Lite as an outside client of the catalogue: signs in at the identity service, calls
# GetCAT_MItems with the session in the SOAP header and prints what it read of the reply.
use strict;
use warnings;
use Digest::MD5 qw(md5_hex);
use SOAP::Lite;

my ($identity_url, $catalogue_url, $user, $password) = @ARGV;
die "usage: CatalogueSoapLitePeer.pl IDENTITY-URL CATALOGUE-URL USER PASSWORD\n" unless defined $password;

my $identity = SOAP::Lite->proxy($identity_url)->uri('urn:ombrel:identity')->on_fault(sub { return $_[1] });
my $login = $identity->call(SOAP::Data->name('Login'), SOAP::Data->name('Username' => $user),
    SOAP::Data->name('Password' => md5_hex($password)), SOAP::Data->name('SecureLogin' => 'true'),
    SOAP::Header->name('APIVersion' => '3.0'));
die "no sign-in reply\n" unless ref $login;
my $session = $login->valueof('//SessionId');
die "no session\n" unless defined $session && length $session;

my $catalogue = SOAP::Lite->proxy($catalogue_url)->uri('http://tempuri.org/')->on_fault(sub { return $_[1] });
my $reply = $catalogue->call(SOAP::Data->name('GetCAT_MItems'), SOAP::Data->name('Filter' => ''),
    SOAP::Header->name('SessionID' => $session));
die "no reply\n" unless ref $reply;
my @items = $reply->valueof('//GetCAT_MItemsResponse/Records/item');
print 'fault=', ($reply->fault ? 1 : 0), "\n";
print 'records=', scalar(@items), "\n";
print 'hrid=', join(',', sort map { $_->{HRID} } @items), "\n";
print 'success=', $reply->valueof('//GetCAT_MItemsResponse/MethodResult/Success'), "\n";
print 'more=', $reply->valueof('//GetCAT_MItemsResponse/MethodResult/MoreDataAvailable'), "\n";
