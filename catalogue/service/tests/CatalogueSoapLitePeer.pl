#!/usr/bin/perl
# SOAP::Lite as an outside client of the catalogue: signs in at the identity service and, with the
# session in the SOAP header, either calls GetCAT_MItems (mode "generic", the default) or, in mode
# "hand-written", registers one manufactured part twice, reads the catalogue's counts and runs a
# live search without a session; prints what it read of the replies.
use strict;
use warnings;
use Digest::MD5 qw(md5_hex);
use SOAP::Lite;

my ($identity_url, $catalogue_url, $user, $password, $mode) = @ARGV;
die "usage: CatalogueSoapLitePeer.pl IDENTITY-URL CATALOGUE-URL USER PASSWORD [generic|hand-written]\n"
    unless defined $password;
$mode //= 'generic';

my $identity = SOAP::Lite->proxy($identity_url)->uri('urn:ombrel:identity')->on_fault(sub { return $_[1] });
my $login = $identity->call(SOAP::Data->name('Login'), SOAP::Data->name('Username' => $user),
    SOAP::Data->name('Password' => md5_hex($password)), SOAP::Data->name('SecureLogin' => 'true'),
    SOAP::Header->name('APIVersion' => '3.0'));
die "no sign-in reply\n" unless ref $login;
my $session = $login->valueof('//SessionId');
die "no session\n" unless defined $session && length $session;

my $catalogue = SOAP::Lite->proxy($catalogue_url)->uri('http://tempuri.org/')->on_fault(sub { return $_[1] });
if ($mode eq 'hand-written') {
    my @guids;
    my $faults = 0;
    for (1 .. 2) {
        my $reply = $catalogue->call(SOAP::Data->name('UpsertCAT_ManufacturedItem'),
            SOAP::Data->name('ManufacturerHRID' => 'PEER'), SOAP::Data->name('ManufacturerName' => "O'Peer"),
            SOAP::Data->name('Category1Name' => 'Peer parts'), SOAP::Data->name('ItemSKU' => 'PEER-1'),
            SOAP::Header->name('SessionID' => $session));
        die "no reply\n" unless ref $reply;
        $faults++ if $reply->fault;
        push @guids, $reply->valueof('//UpsertCAT_ManufacturedItemResponse/Guid');
    }
    my $counts = $catalogue->call(SOAP::Data->name('GetCAT_Statistics'), SOAP::Header->name('SessionID' => $session));
    die "no reply\n" unless ref $counts;
    $faults++ if $counts->fault;
    my $search = $catalogue->call(SOAP::Data->name('SearchByKeyWord'), SOAP::Data->name('Supplier' => '../Nobody'),
        SOAP::Data->name('Keywords' => 'x'), SOAP::Data->name('RecordCount' => 10));
    die "no reply\n" unless ref $search;
    $faults++ if $search->fault;
    my @rows = $search->valueof('//SearchByKeyWordResponse/Result/item');
    print 'fault=', $faults, "\n";
    print 'guid=', (defined $guids[0] && length $guids[0] && $guids[0] eq $guids[1] ? 'same' : 'differ'), "\n";
    print 'mitems=', $counts->valueof('//GetCAT_StatisticsResponse/CountMItems'), "\n";
    print 'search=', scalar(@rows), "\n";
    exit 0;
}
my $reply = $catalogue->call(SOAP::Data->name('GetCAT_MItems'), SOAP::Data->name('Filter' => ''),
    SOAP::Header->name('SessionID' => $session));
die "no reply\n" unless ref $reply;
my @items = $reply->valueof('//GetCAT_MItemsResponse/Records/item');
print 'fault=', ($reply->fault ? 1 : 0), "\n";
print 'records=', scalar(@items), "\n";
print 'hrid=', join(',', sort map { $_->{HRID} } @items), "\n";
print 'success=', $reply->valueof('//GetCAT_MItemsResponse/MethodResult/Success'), "\n";
print 'more=', $reply->valueof('//GetCAT_MItemsResponse/MethodResult/MoreDataAvailable'), "\n";
