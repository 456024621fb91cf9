module top(input a, e, output y);
  bufif1 (y, a, e);
endmodule
