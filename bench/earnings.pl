# SPDX-License-Identifier: MIT
# The same dialogue in Perl, for the benchmark: one answer a line, no checks.
use strict;
use warnings;

$| = 1;
print "How many hours did you work? ";
my $hours = <STDIN>;
print "How much do you get per hour? ";
my $rate = <STDIN>;
printf "You earned \$%g\n", $hours * $rate;
