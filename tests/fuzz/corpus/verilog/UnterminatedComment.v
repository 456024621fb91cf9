module top(); /* forever
